// SPDX-License-Identifier: MIT
#include "app/kwapp.h"

#include <wx/init.h>

wxIMPLEMENT_APP_NO_MAIN(kwapp);

int main(int argc, char** argv)
{
    const int result = wxEntry(argc, argv);
    // "--help" ends start-up like a failure would, yet the user asked for nothing else.
    return kwapp::HelpWasShown() ? 0 : result;
}
