// SPDX-License-Identifier: MIT
#include "task/AgentTaskHost.h"


#include "app/Log.h"
#include "app/kwapp.h"
#include "config/ConfigBackup.h"
#include "config/KwConfiguration.h"
#include "config/PackageCache.h"
#include "net/ProxySettings.h"
#include "protocol/ConfigurationSequence.h"
#include "ui/connect/ConnectionStart.h"

// Connects the task's host interface to the application. Most methods forward to the application
// object, the proxy settings or the error display. InstallBackupConfiguration reads a backup file,
// prepares the user directories and installs the result. SequenceFactory returns a factory whose
// sequences read and replace the application's configuration through captured callbacks.
AgentOptions& AgentTaskHost::Options()
{
    return app.Options();
}

std::unique_ptr<ConnectionStartDialog> AgentTaskHost::CreateConnectionDialog()
{
    return CreateConnectionStartDialog();
}

bool AgentTaskHost::StartInitialBrowser()
{
    return app.StartInitialBrowser();
}

void AgentTaskHost::ShowError(const wxString& message)
{
    kwapp::ShowError(message);
}

void AgentTaskHost::ReallyQuit()
{
    app.ReallyQuit();
}

bool AgentTaskHost::AskProxyCredentials()
{
    return ProxySettings::Get().AskProxyCredentials();
}

wxString AgentTaskHost::BackupConfigurationPath()
{
    return BackupPath();
}

BackupInstall AgentTaskHost::InstallBackupConfiguration(const wxString& path, wxString& message)
{
    std::unique_ptr<KwConfiguration> configuration = KwConfiguration::FromBackupFile(path);
    // A file that gives no configuration, or one not marked configured, gives NotConfigured. Only
    // a usable backup gets its directories prepared, and `message` carries the text of a failure
    // there back to the caller.
    if (!configuration || !configuration->configured)
        return BackupInstall::NotConfigured;
    if (!PrepareUserDirectories(message))
        return BackupInstall::DirectoriesFailed;
    (void)app.SetConfiguration(std::move(configuration));
    return BackupInstall::Installed;
}

void AgentTaskHost::OpenUrl(const wxString& url, const wxString&, const wxString&)
{
    LogPrintfWide("no URL routing: %s not opened", url);
}

void AgentTaskHost::OpenBrowser()
{
    LogPrintf("no URL routing: browser not opened");
}

void AgentTaskHost::ReportOpenFailure(const wxString& message, int displayError, const wxString&)
{
    LogPrintfWide("open run failed: %s", message);
    // A non-zero displayError also shows the message to the user; zero leaves it in the log only.
    if (displayError != 0)
        kwapp::ShowError(message);
}

TaskSequenceFactory AgentTaskHost::SequenceFactory()
{
    // The lambdas copy this pointer and never capture `this`, so the sequences they build refer to
    // the application and not to this host object.
    kwapp* application = &app;
    return [application]() -> std::unique_ptr<TaskSequence> {
        // Each call builds a fresh sequence. Its first callback installs the configuration it is
        // handed, and its second reads the current one.
        return std::make_unique<ConfigurationSequence>(
            [application](std::unique_ptr<KwConfiguration> configuration) {
                (void)application->SetConfiguration(std::move(configuration));
            },
            [application] { return application->Configuration(); });
    };
}
