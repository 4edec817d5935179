// SPDX-License-Identifier: MIT
#include "app/AgentTaskHost.h"

#include "app/AgentApp.h"
#include "app/ConfigurationSequence.h"
#include "base/Log.h"
#include "base/MessageBox.h"
#include "config/AgentConfiguration.h"
#include "config/ConfigBackup.h"
#include "config/PackageCache.h"
#include "net/ProxySettings.h"
#include "ui/CertificateReviewDialog.h"
#include "ui/ChallengePrompt.h"
#include "ui/connect/ConnectionStart.h"
#include "ui/ProxyCredentialsDialog.h"
#include "ui/SplashScreen.h"

AgentOptions& AgentTaskHost::Options()
{
    return app.Options();
}

std::unique_ptr<ConnectionStartDialog> AgentTaskHost::CreateConnectionDialog()
{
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

void AgentTaskHost::ReallyQuit()
{
    app.ReallyQuit();
}

bool AgentTaskHost::AskProxyCredentials()
{
    return ::AskProxyCredentials(ProxySettings::Get());
}

bool AgentTaskHost::ReviewCertificate(TlsChannel& channel)
{
    CertificateReviewDialogs dialogs;
    return VerifyServerCertificate(&channel, &dialogs);
}

wxString AgentTaskHost::AnswerChallenge(const wxString& challenge)
{
    return RunChallengePrompt(challenge);
}

ProgressView* AgentTaskHost::CreateProgressView()
{
    return new SplashScreen();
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
    if (!configuration || !configuration->configured)
        return BackupInstall::NotConfigured;
    if (!PrepareUserDirectories(message))
        return BackupInstall::DirectoriesFailed;
    (void)app.SetConfiguration(std::move(configuration));
    return BackupInstall::Installed;
}

void AgentTaskHost::OpenUrl(const wxString& url, const wxString& session, const wxString& target)
{
    OpenUrlRequest request;
    request.url = url;
    request.configurationId = session;
    request.requester = target;
    request.packagesFetched = true;
    request.strictConfiguration = true;
    (void)app.Routing().OpenUrl(request);
}

void AgentTaskHost::OpenBrowser()
{
    (void)app.Routing().OpenBrowser();
}

void AgentTaskHost::ReportOpenFailure(const wxString& message, int displayError, const wxString& target)
{
    app.Routing().ReportError(message, displayError != 0, target, true);
}

TaskSequenceFactory AgentTaskHost::SequenceFactory()
{
    AgentApp* application = &app;
    return [application]() -> std::unique_ptr<TaskSequence> {
        return std::make_unique<ConfigurationSequence>(
            [application](std::unique_ptr<AgentConfiguration> configuration) {
                (void)application->SetConfiguration(std::move(configuration));
            },
            [application] { return application->Configuration(); });
    };
}
