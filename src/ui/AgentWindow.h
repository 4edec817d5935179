// SPDX-License-Identifier: MIT
// The agent's window for desktops without a notification area: the icon's menu as a row of
// buttons, so that Reload, About and Quit stay within reach. Closing it asks to quit, as the
// menu's Quit does.
#pragma once

#include "ui/TrayIcon.h"

#include <wx/frame.h>

#include <vector>

class wxBoxSizer;

class AgentWindow : public wxFrame {
public:
    // The window-system class that tells this window from the agent's dialogs.
    static constexpr char kClassName[] = "corvane-agent-window";

    explicit AgentWindow(TrayMenuOwner& menuOwner);

    // Lays the buttons out again from the owner's menu, which changes with the agent's state.
    void Rebuild();

private:
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnActivate(wxActivateEvent& event);

    struct Command {
        int id;
        wxString label;
        bool enabled;
        bool operator==(const Command&) const = default;
    };

    TrayMenuOwner& owner;
    wxBoxSizer* row = nullptr;
    std::vector<Command> shown;
};
