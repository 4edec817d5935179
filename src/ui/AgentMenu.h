// SPDX-License-Identifier: MIT
// The agent's menu in the notification area: its commands, what it offers in which state, and
// the question asked before quitting.
#pragma once

#include <wx/string.h>

class wxMenu;

// Command identifiers of the notification icon's menu; -1 is its left double-click.
enum MenuCommand : int {
    kMenuReloadConfiguration = 200,
    kMenuAbout = 203,
    kMenuQuit = 204,
    kMenuOpenUrl = 206,
    kMenuOpenHomepage = 207,
    kMenuDoubleClick = -1,
};

// What decides the content of the notification icon's menu.
struct MenuState {
    bool configurationLoaded = false;
    bool authenticated = false;   // the settings hold an authentication method other than none
    bool enginesRunning = false;  // some engine has a running instance
    bool offline = false;         // the configuration is the saved one: Reload connects
};

// Fills `menu` for `state`: "Open homepage" (default item), "Open URL...", "Reload
// configuration", "About", "Quit", each only where it applies.
void FillMenu(wxMenu& menu, const MenuState& state);

// The text of the quit confirmation for `openSessions` engines with a running instance.
wxString QuitConfirmationText(int openSessions);
