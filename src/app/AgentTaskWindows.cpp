// SPDX-License-Identifier: MIT
#include "app/AgentTaskWindows.h"

#include "app/SettingsFingerprintStore.h"
#include "ui/MessageBox.h"
#include "base/ProductIdentity.h"
#include "settings/AgentSettings.h"
#include "ui/CertificateReviewDialog.h"
#include "ui/ChallengePrompt.h"
#include "ui/ProxyCredentialsDialog.h"
#include "ui/SplashScreen.h"
#include "ui/connect/ConnectionStart.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

std::unique_ptr<ConnectionStartDialog> AgentTaskWindows::CreateConnectionDialog()
{
    // Every connection dialog gets the loader passed in at construction.
    return CreateConnectionStartDialog(loadLanguage);
}

ProgressView* AgentTaskWindows::CreateProgressView()
{
    return new SplashScreen();
}

void AgentTaskWindows::ShowError(const wxString& message)
{
    ShowErrorBox(message);
}

void AgentTaskWindows::ShowWarning(const wxString& message)
{
    (void)ShowMessageBox(message, kProductName, wxOK | wxICON_WARNING);
}

bool AgentTaskWindows::OfferBackup(const wxString& message)
{
    // Only wxID_YES, the "Use the saved configuration" button, accepts the backup; any other
    // answer, closing the box included, keeps trying.
    return ShowQuestionBox(message, kProductName, _("&Use the saved configuration"), _("&Keep trying")) == wxID_YES;
}

bool AgentTaskWindows::OfferToConnect(const wxString& message)
{
    // Only the "Connect" button returns true; any other answer stays offline.
    return ShowQuestionBox(message, kProductName, _("&Connect"), _("&Stay offline")) == wxID_YES;
}

bool AgentTaskWindows::AskProxyCredentials(ProxyChoice& proxy, const wxString& refusal)
{
    // The :: qualifier reaches the free dialog function rather than this member; refusal is passed
    // through to it.
    return ::AskProxyCredentials(proxy, refusal);
}

bool AgentTaskWindows::ReviewCertificate(TlsChannel& channel)
{
    CertificateReviewDialogs dialogs;
    SettingsFingerprintStore fingerprints(*AgentSettings::Get());
    // The certificate is checked against the settings store's fingerprints and policy; the review
    // dialogs exist only for this call.
    return VerifyServerCertificate(channel, {fingerprints, fingerprints.Policy(), &dialogs});
}

wxString AgentTaskWindows::AnswerChallenge(const wxString& challenge)
{
    return RunChallengePrompt(challenge);
}
