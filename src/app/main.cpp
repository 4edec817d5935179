// SPDX-License-Identifier: MIT
#include "app/AgentApp.h"
#include "app/ProcessArguments.h"
#include "app/WindowlessCommands.h"

#include <wx/init.h>

wxIMPLEMENT_APP_NO_MAIN(AgentApp);

int main(int argc, char** argv)
{
    // From here on, other users see the password of "-w" masked.
    ProcessArguments arguments(argc, argv);
    if (WantsWindowlessCommand(arguments.Count(), arguments.Vector()))
        return RunWindowlessCommand(arguments.Count(), arguments.Vector());
    const int result = wxEntry(arguments.Count(), arguments.Vector());
    // "--help", a quit asked for while start-up still waited for the connection dialog, and a
    // start that handed its request to the running agent end start-up like a failure would, yet
    // nothing failed.
    return AgentApp::HelpWasShown() || AgentApp::QuitWasRequested() || AgentApp::HandedOver() ? 0 : result;
}
