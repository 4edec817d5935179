// SPDX-License-Identifier: MIT
#include "app/AgentApp.h"

#include <wx/init.h>

wxIMPLEMENT_APP_NO_MAIN(AgentApp);

int main(int argc, char** argv)
{
    const int result = wxEntry(argc, argv);
    // "--help", and a quit asked for while start-up still waited for the connection dialog, end
    // start-up like a failure would, yet nothing failed.
    return AgentApp::HelpWasShown() || AgentApp::QuitWasRequested() ? 0 : result;
}
