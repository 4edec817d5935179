// SPDX-License-Identifier: MIT
#include "app/kwapp.h"

#include <wx/init.h>

wxIMPLEMENT_APP_NO_MAIN(kwapp);

int main(int argc, char** argv)
{
    const int result = wxEntry(argc, argv);
    // "--help", and a quit asked for while start-up still waited for the connection dialog, end
    // start-up like a failure would, yet nothing failed.
    return kwapp::HelpWasShown() || kwapp::QuitWasRequested() ? 0 : result;
}
