// SPDX-License-Identifier: MIT
#include "ui/TrayIcon.h"

#include "base/Log.h"
#include "base/ProductIdentity.h"
#include "ui/AgentImages.h"
#include "ui/AgentMenu.h"

#include <wx/menu.h>

// The table sends every menu command, whatever its id, to OnMenu and a left double-click on the
// icon to OnLeftDoubleClick, so both reach the owner.
wxBEGIN_EVENT_TABLE(TrayIcon, wxTaskBarIcon)
    EVT_MENU(wxID_ANY, TrayIcon::OnMenu)
    EVT_TASKBAR_LEFT_DCLICK(TrayIcon::OnLeftDoubleClick)
wxEND_EVENT_TABLE()

TrayIcon::TrayIcon(TrayMenuOwner& menuOwner) : owner(menuOwner)
{
    const AgentImages images;
    // The icon is kept as a member because SetTooltip has to pass it again.
    icon.CopyFromBitmap(wxBitmap(images.NotificationIcon()));
    // The product name is the first tooltip; a failure is only logged and the object stays usable.
    if (!SetIcon(icon, kProductName))
        LogPrintf("cannot show the notification icon");
}

void TrayIcon::SetTooltip(const wxString& text)
{
    LogPrintfWide("notification icon: %s", text);
    // The toolkit changes the tooltip only together with the icon, so the stored icon is set again
    // with the new text.
    if (!SetIcon(icon, text))
        LogPrintf("cannot show the notification icon");
}

wxMenu* TrayIcon::CreatePopupMenu()
{
    auto* menu = new wxMenu;
    owner.BuildMenu(*menu);
    return menu;
}

void TrayIcon::OnMenu(wxCommandEvent& event)
{
    owner.OnMenuEvent(event);
}

void TrayIcon::OnLeftDoubleClick(wxTaskBarIconEvent&)
{
    // The double-click becomes a menu event with the kMenuDoubleClick id, so the owner handles it
    // through the same entry point as the menu commands.
    wxCommandEvent command(wxEVT_MENU, kMenuDoubleClick);
    owner.OnMenuEvent(command);
}
