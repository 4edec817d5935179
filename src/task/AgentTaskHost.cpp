// SPDX-License-Identifier: MIT
#include "task/AgentTaskHost.h"

#include "app/Log.h"
#include "app/kwapp.h"
#include "ui/connect/ConnectionStart.h"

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
    LogPrintf("no proxy credentials dialog: the run is not repeated");
    return false;
}

wxString AgentTaskHost::BackupConfigurationPath()
{
    // No backup configuration is written yet, so none can be offered.
    return wxString();
}

BackupInstall AgentTaskHost::InstallBackupConfiguration(const wxString&, wxString&)
{
    return BackupInstall::NotConfigured;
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
    if (displayError != 0)
        kwapp::ShowError(message);
}
