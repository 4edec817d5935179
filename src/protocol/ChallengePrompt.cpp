// SPDX-License-Identifier: MIT
#include "protocol/ChallengePrompt.h"

#include "task/CKwChallengeEvent.h"
#include "task/CKwSplashScreen.h"

#include <wx/intl.h>
#include <wx/textdlg.h>
#include <wx/toplevel.h>

namespace {

// The task's progress splash, wherever it was opened.
wxWindow* FindSplash()
{
    // Takes the first top-level splash that is not already being deleted. A splash being torn down
    // must not be hidden and shown again.
    for (wxWindow* window : wxTopLevelWindows) {
        if (dynamic_cast<CKwSplashScreen*>(window) != nullptr && !window->IsBeingDeleted())
            return window;
    }
    return nullptr;
}

// The connection argument is not used; the splash is found among the top-level windows.
wxString PromptWithSplash(CKwSSL*, const wxString& challenge)
{
    return RunChallengePrompt(challenge, FindSplash());
}

}  // namespace

void InstallChallengePrompt()
{
    SetChallengePrompt(&PromptWithSplash);
}

// The splash is restored only if this call hid it. Cancelling the dialog answers an empty string,
// the same as confirming an empty entry.
wxString RunChallengePrompt(const wxString& challenge, wxWindow* splash)
{
    const bool hideSplash = splash != nullptr && splash->IsShown();
    if (hideSplash)
        splash->Hide();
    wxPasswordEntryDialog dialog(nullptr, challenge, _("Challenge"), wxString(), wxTextEntryDialogStyle | wxCENTRE);
    dialog.CentreOnScreen();
    const wxString answer = dialog.ShowModal() == wxID_OK ? dialog.GetValue() : wxString();
    if (hideSplash)
        splash->Show();
    return answer;
}
