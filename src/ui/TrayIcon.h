// SPDX-License-Identifier: MIT
// The agent's icon in the notification area: its menu comes from its owner (the application),
// and every command chosen in it, or a left double-click on the icon, goes to the owner.
#pragma once

#include <wx/icon.h>
#include <wx/taskbar.h>

class wxMenu;

class TrayMenuOwner {
public:
    virtual ~TrayMenuOwner() = default;
    virtual void BuildMenu(wxMenu& menu) const = 0;
    // A command of the menu (MenuCommand), kMenuDoubleClick for a double-click on the icon.
    virtual void OnMenuEvent(wxCommandEvent& event) = 0;
};

class TrayIcon : public wxTaskBarIcon {
public:
    explicit TrayIcon(TrayMenuOwner& owner);

    // A new menu filled by the owner; the caller shows and destroys it.
    wxMenu* CreatePopupMenu() override;
    // What the pointer over the icon shows.
    void SetTooltip(const wxString& text);

private:
    void OnMenu(wxCommandEvent& event);
    void OnLeftDoubleClick(wxTaskBarIconEvent& event);

    TrayMenuOwner& owner;
    wxIcon icon;

    wxDECLARE_EVENT_TABLE();
};
