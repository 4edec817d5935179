// SPDX-License-Identifier: MIT
#include "ui/AgentMenu.h"

#include <wx/intl.h>
#include <wx/menu.h>

void FillMenu(wxMenu& menu, const MenuState& state)
{
    // Without a configuration the menu holds only About and Quit.
    if (state.configurationLoaded) {
        menu.Append(kMenuOpenHomepage, _("Open homepage"));
        menu.Append(kMenuOpenUrl, _("Open URL..."));
        // Example: loaded, authenticated, engines running gives Open homepage, Open URL..., a
        // greyed Reload, About and Quit.
        if (state.authenticated || state.offline) {
            menu.Append(kMenuReloadConfiguration, _("Reload configuration"));
            menu.Enable(kMenuReloadConfiguration, !state.enginesRunning);
        }
    }
    menu.Append(kMenuAbout, _("About"));
    menu.Append(kMenuQuit, _("Quit"));
}

wxString QuitConfirmationText(int openSessions)
{
    // Zero or a negative count gets the plain question.
    if (openSessions <= 0)
        return _("Are you sure you want to exit?");
    // For 2 this reads "Warning: You have 2 opened sessions..." and then asks to exit anyway.
    const wxString warning = wxString::Format(
        wxPLURAL("Warning: You have %d opened session.\n\nIf you exit, it will be immediately closed.",
                 "Warning: You have %d opened sessions.\n\nIf you exit, they will be immediately closed.",
                 openSessions),
        openSessions);
    return warning + "\n\n" + _("Are you sure you want to exit anyway?");
}
