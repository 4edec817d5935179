// SPDX-License-Identifier: MIT
// The application's side of the connection task: what becomes of each run's result.
#include "app/AgentApp.h"

#include "base/Log.h"
#include "base/ProductIdentity.h"
#include "config/AgentConfiguration.h"
#include "config/ConfigBackup.h"
#include "config/OfflineAge.h"
#include "config/PackageCache.h"
#include "settings/AgentSettings.h"
#include "settings/SettingNames.h"
#include "task/ConfigurationSequence.h"
#include "ui/TrayIcon.h"

#include <wx/filename.h>
#include <wx/utils.h>

wxString AgentApp::LanguageName() const
{
    return LanguageCanonicalName();
}

void AgentApp::ConnectionRunEnded(const ConnectionParameters& parameters)
{
    // Only a run whose sequence handed over an outcome is reported; the outcome is copied and
    // cleared first, so a second call for the same run does nothing.
    if (!pendingOutcome)
        return;
    const RunOutcome outcome = *pendingOutcome;
    pendingOutcome.reset();
    // Kerberos signs on as the session's user, whose name the parameters do not hold.
    wxString user = parameters.user;
    // An empty user name also falls back to the session's user.
    if (parameters.auth == AuthMethod::Kerberos || user.empty())
        user = wxGetUserId();
    const wxDateTime retrieved = wxDateTime::Now();
    // The source text and tooltip record the server and the moment of retrieval; the tooltip is
    // set only when a tray icon exists, since without one the agent runs with its window instead.
    configurationSource = RunNotification::SourceText(parameters.server, retrieved);
    if (notificationIcon != nullptr)
        notificationIcon->SetTooltip(RunNotification::LiveTooltip(parameters.server, user, retrieved));
    Notify(RunNotification::ConnectedTitle(parameters.server, user), RunNotification::OutcomeText(outcome));
}

void AgentApp::Notify(const wxString& title, const wxString& message)
{
    const AgentSettings* settings = AgentSettings::Get();
    // With no settings store notifications are shown; only a flag read as false turns them off.
    if (settings != nullptr && !settings->ReadFlag(Setting::kShowNotifications)) {
        LogPrintf("notifications are turned off");
        return;
    }
    (void)notification.Show(title, message);
}

wxString AgentApp::BackupConfigurationPath()
{
    return BackupPath();
}

wxString AgentApp::BackupRefusal(const wxString& path)
{
    const AgentSettings* settings = AgentSettings::Get();
    // Without a settings store the limit passed is 0; the refusal compares the backup file's
    // modification time with now.
    const long maxDays = settings != nullptr ? settings->GetMaxOfflineDays() : 0;
    return OfflineAgeRefusal(wxFileName(path).GetModificationTime(), wxDateTime::Now(), maxDays);
}

BackupInstall AgentApp::InstallBackupConfiguration(const wxString& path, wxString& message)
{
    std::unique_ptr<AgentConfiguration> backup = AgentConfiguration::FromBackupFile(path);
    // A backup that cannot be read, or is not marked configured, is refused before any user
    // directory is touched.
    if (!backup || !backup->configured)
        return BackupInstall::NotConfigured;
    // The directories are prepared before the configuration is installed; on failure message holds
    // the reason.
    if (!PrepareUserDirectories(message))
        return BackupInstall::DirectoriesFailed;
    (void)SetConfiguration(std::move(backup));
    // For a backup the retrieval time is the file's modification time, not now, and no server is
    // given for the source text.
    const wxDateTime retrieved = wxFileName(path).GetModificationTime();
    configurationSource = RunNotification::SourceText(wxString(), retrieved);
    if (notificationIcon != nullptr) {
        // The tooltip names the server and user of the task's last connection parameters.
        const ConnectionParameters& last = task.Parameters();
        notificationIcon->SetTooltip(RunNotification::SavedTooltip(last.server, last.user, retrieved));
    }
    Notify(kProductName, RunNotification::OfflineText(retrieved));
    return BackupInstall::Installed;
}

void AgentApp::OpenUrl(const wxString& url, const wxString& session, const wxString& target)
{
    OpenUrlRequest request;
    request.url = url;
    request.configurationId = session;
    request.requester = target;
    request.packagesFetched = true;
    request.strictConfiguration = true;
    (void)urlRouting.OpenUrl(request);
}

void AgentApp::OpenBrowser()
{
    (void)urlRouting.OpenBrowser();
}

void AgentApp::ReportOpenFailure(const wxString& message, bool displayError, const wxString& target)
{
    urlRouting.ReportError(message, displayError, target, true);
}

TaskSequenceFactory AgentApp::SequenceFactory()
{
    // Each call of the factory builds a fresh sequence whose callbacks capture this, so the
    // application must outlive every sequence; the outcome callback fills pendingOutcome, which
    // ConnectionRunEnded consumes. AgentSettings::Get() is dereferenced when each sequence is
    // created, so the settings store must exist by then.
    return [this]() -> std::unique_ptr<TaskSequence> {
        return std::make_unique<ConfigurationSequence>(
            [this](std::unique_ptr<AgentConfiguration> fetched) { (void)SetConfiguration(std::move(fetched)); },
            [this] { return Configuration(); }, [this](const RunOutcome& outcome) { pendingOutcome = outcome; },
            AgentSettings::Get()->GetCacheFileTtl());
    };
}
