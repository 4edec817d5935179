// SPDX-License-Identifier: MIT
#include "task/CKwTaskBarIcon.h"

#include "app/AgentImages.h"
#include "app/kwapp.h"
#include "app/Log.h"

#include <wx/menu.h>

namespace {

// The product name, not translated.
constexpr char kTooltip[] = "Corvane";

}  // namespace

// Shows the agent's notification icon and passes all of its menu work to the application. The
// application builds the menu, each command chosen goes to its menu handler, and a left
// double-click is sent there as the kMenuDoubleClick command.
wxBEGIN_EVENT_TABLE(CKwTaskBarIcon, wxTaskBarIcon)
    EVT_MENU(wxID_ANY, CKwTaskBarIcon::OnMenu)
    EVT_TASKBAR_LEFT_DCLICK(CKwTaskBarIcon::OnLeftDoubleClick)
wxEND_EVENT_TABLE()

CKwTaskBarIcon::CKwTaskBarIcon(kwapp& app) : app(app)
{
    const AgentImages images;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(images.NotificationIcon()));
    // A failure to show the icon is logged, and construction goes on.
    if (!SetIcon(icon, kTooltip))
        LogPrintf("cannot show the notification icon");
}

wxMenu* CKwTaskBarIcon::CreatePopupMenu()
{
    auto* menu = new wxMenu;
    app.BuildMenu(*menu);
    return menu;
}

void CKwTaskBarIcon::OnMenu(wxCommandEvent& event)
{
    app.OnMenuEvent(event);
}

void CKwTaskBarIcon::OnLeftDoubleClick(wxTaskBarIconEvent&)
{
    wxCommandEvent command(wxEVT_MENU, kMenuDoubleClick);
    app.OnMenuEvent(command);
}
