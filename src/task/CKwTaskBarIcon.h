// SPDX-License-Identifier: MIT
// The agent's icon in the notification area: its menu comes from the application, and every
// command chosen in it, or a left double-click on the icon, goes to the application.
#pragma once

#include <wx/taskbar.h>

class kwapp;

class CKwTaskBarIcon : public wxTaskBarIcon {
public:
    explicit CKwTaskBarIcon(kwapp& app);

    // A new menu filled by the application; the caller shows and destroys it.
    wxMenu* CreatePopupMenu() override;

private:
    void OnMenu(wxCommandEvent& event);
    void OnLeftDoubleClick(wxTaskBarIconEvent& event);

    kwapp& app;

    wxDECLARE_EVENT_TABLE();
};
