// SPDX-License-Identifier: MIT
#include "app/AgentApp.h"
#include "app/WindowlessCommands.h"

#include <wx/init.h>

wxIMPLEMENT_APP_NO_MAIN(AgentApp);

int main(int argc, char** argv)
{
    if (WantsWindowlessCommand(argc, argv))
        return RunWindowlessCommand(argc, argv);
    const int result = wxEntry(argc, argv);
    // "--help", a quit asked for while start-up still waited for the connection dialog, and a
    // start that handed its request to the running agent end start-up like a failure would, yet
    // nothing failed.
    return AgentApp::HelpWasShown() || AgentApp::QuitWasRequested() || AgentApp::HandedOver() ? 0 : result;
}
