// SPDX-License-Identifier: MIT
#include "ui/ChallengePrompt.h"

#include <wx/intl.h>
#include <wx/textdlg.h>

wxString RunChallengePrompt(const wxString& challenge)
{
    // No default text: the answer is always typed by the user.
    wxPasswordEntryDialog dialog(nullptr, challenge, _("Challenge"), wxString(), wxTextEntryDialogStyle | wxCENTRE);
    dialog.CentreOnScreen();
    // Cancel or closing gives an empty string, which an empty answer typed with OK also gives.
    return dialog.ShowModal() == wxID_OK ? dialog.GetValue() : wxString();
}
