// SPDX-License-Identifier: MIT
#include "app/AgentTaskHost.h"

#include "app/AgentApp.h"
#include "app/SettingsFingerprintStore.h"
#include "task/ConfigurationSequence.h"
#include "base/Log.h"
#include "ui/MessageBox.h"
#include "base/ProductIdentity.h"
#include "config/AgentConfiguration.h"
#include "config/ConfigBackup.h"
#include "config/PackageCache.h"
#include "settings/AgentSettings.h"
#include "settings/SettingNames.h"
#include "ui/CertificateReviewDialog.h"
#include "ui/ChallengePrompt.h"
#include "ui/connect/ConnectionStart.h"
#include "ui/ProxyCredentialsDialog.h"
#include "ui/SplashScreen.h"

#include <wx/filename.h>
#include <wx/utils.h>

AgentOptions& AgentTaskHost::Options()
{
    return app.Options();
}

std::unique_ptr<ConnectionStartDialog> AgentTaskHost::CreateConnectionDialog()
{
    // The lambda captures a raw pointer to the application, so the dialog must not outlive it; a
    // language chosen in the dialog is loaded into the running agent at once.
    AgentApp* application = &app;
    return CreateConnectionStartDialog([application](int languageId) { return application->LoadLanguage(languageId); });
}

bool AgentTaskHost::StartInitialBrowser()
{
    return app.StartInitialBrowser();
}

void AgentTaskHost::ShowError(const wxString& message)
{
    ShowErrorBox(message);
}

void AgentTaskHost::ShowWarning(const wxString& message)
{
    // Box titles are the product name.
    ShowMessageBox(message, kProductName, wxOK | wxICON_WARNING);
}

bool AgentTaskHost::AskYesNo(const wxString& question)
{
    // Only wxID_YES counts as yes; closing the box any other way counts as no.
    return ShowMessageBox(question, kProductName, wxYES_NO | wxICON_QUESTION) == wxID_YES;
}

void AgentTaskHost::ReallyQuit()
{
    app.ReallyQuit();
}

bool AgentTaskHost::AskProxyCredentials(ProxyChoice& proxy)
{
    // The :: qualifier calls the free function; without it the call would resolve to this member
    // and recurse.
    return ::AskProxyCredentials(proxy);
}

bool AgentTaskHost::ReviewCertificate(TlsChannel& channel)
{
    CertificateReviewDialogs dialogs;
    // The fingerprint store and the review dialogs exist only for this check; the store is built
    // on the settings store, which must exist because Get() is dereferenced.
    SettingsFingerprintStore fingerprints(*AgentSettings::Get());
    return VerifyServerCertificate(channel, {fingerprints, fingerprints.Policy(), &dialogs});
}

wxString AgentTaskHost::AnswerChallenge(const wxString& challenge)
{
    return RunChallengePrompt(challenge);
}

ProgressView* AgentTaskHost::CreateProgressView()
{
    // A new splash is made on each call; this host keeps no pointer to it.
    return new SplashScreen();
}

void AgentTaskHost::ConnectionRunEnded(const ConnectionParameters& parameters)
{
    // Same consumption of the pending outcome as in AgentApp; this version neither records the
    // configuration source nor changes a tooltip.
    if (!pendingOutcome)
        return;
    const RunOutcome outcome = *pendingOutcome;
    pendingOutcome.reset();
    // Kerberos signs on as the session's user, whose name the parameters do not hold.
    wxString user = parameters.user;
    // An empty user name also falls back to the session's user, as with Kerberos.
    if (parameters.auth == AuthMethod::Kerberos || user.empty())
        user = wxGetUserId();
    Notify(RunNotification::ConnectedTitle(parameters.server, user), RunNotification::OutcomeText(outcome));
}

void AgentTaskHost::Notify(const wxString& title, const wxString& message)
{
    const AgentSettings* settings = AgentSettings::Get();
    // A missing settings store leaves notifications on; only a flag read as false silences them.
    if (settings != nullptr && !settings->ReadFlag(Setting::kShowNotifications)) {
        LogPrintf("notifications are turned off");
        return;
    }
    (void)notification.Show(title, message);
}

wxString AgentTaskHost::LanguageName()
{
    return app.LanguageCanonicalName();
}

wxString AgentTaskHost::BackupConfigurationPath()
{
    return BackupPath();
}

BackupInstall AgentTaskHost::InstallBackupConfiguration(const wxString& path, wxString& message)
{
    std::unique_ptr<AgentConfiguration> configuration = AgentConfiguration::FromBackupFile(path);
    // An unreadable or unconfigured backup is refused before the user directories are prepared.
    if (!configuration || !configuration->configured)
        return BackupInstall::NotConfigured;
    if (!PrepareUserDirectories(message))
        return BackupInstall::DirectoriesFailed;
    (void)app.SetConfiguration(std::move(configuration));
    // The notification dates the offline configuration by the backup file's modification time; no
    // tooltip or source text is updated here.
    Notify(kProductName, RunNotification::OfflineText(wxFileName(path).GetModificationTime()));
    return BackupInstall::Installed;
}

void AgentTaskHost::OpenUrl(const wxString& url, const wxString& session, const wxString& target)
{
    OpenUrlRequest request;
    request.url = url;
    request.configurationId = session;
    request.requester = target;
    request.packagesFetched = true;
    // The request carries the same flags as AgentApp::OpenUrl.
    request.strictConfiguration = true;
    (void)app.Routing().OpenUrl(request);
}

void AgentTaskHost::OpenBrowser()
{
    (void)app.Routing().OpenBrowser();
}

void AgentTaskHost::ReportOpenFailure(const wxString& message, int displayError, const wxString& target)
{
    // Any nonzero displayError counts as true.
    app.Routing().ReportError(message, displayError != 0, target, true);
}

TaskSequenceFactory AgentTaskHost::SequenceFactory()
{
    AgentApp* application = &app;
    // this is captured for the outcome and the application pointer for the configuration; both
    // must outlive every sequence the factory makes, and the cache TTL is read from the settings
    // store each time a sequence is created.
    return [this, application]() -> std::unique_ptr<TaskSequence> {
        return std::make_unique<ConfigurationSequence>(
            [application](std::unique_ptr<AgentConfiguration> configuration) {
                (void)application->SetConfiguration(std::move(configuration));
            },
            [application] { return application->Configuration(); },
            [this](const RunOutcome& outcome) { pendingOutcome = outcome; }, AgentSettings::Get()->GetCacheFileTtl());
    };
}
