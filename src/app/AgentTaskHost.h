// SPDX-License-Identifier: MIT
// The running agent as the connection task sees it: the application's decisions, and the
// windows and dialogs of the user interface. Where the part of the agent the task relies on is
// not in the program yet, the answer says so plainly: no routing, and the log tells what was
// not done.
#pragma once

#include "protocol/RunOutcome.h"
#include "task/TaskHost.h"
#include "task/TaskSequence.h"
#include "ui/RunNotification.h"

#include <optional>

class AgentApp;

class AgentTaskHost : public TaskHost {
public:
    explicit AgentTaskHost(AgentApp& app) : app(app) {}

    AgentOptions& Options() override;
    std::unique_ptr<ConnectionStartDialog> CreateConnectionDialog() override;
    bool StartInitialBrowser() override;
    void ShowError(const wxString& message) override;
    void ShowWarning(const wxString& message) override;
    bool AskYesNo(const wxString& question) override;
    void ReallyQuit() override;
    bool AskProxyCredentials(ProxyChoice& proxy) override;
    bool ReviewCertificate(TlsChannel& channel) override;
    wxString AnswerChallenge(const wxString& challenge) override;
    ProgressView* CreateProgressView() override;
    void ConnectionRunEnded(const ConnectionParameters& parameters) override;
    wxString LanguageName() override;
    wxString BackupConfigurationPath() override;
    BackupInstall InstallBackupConfiguration(const wxString& path, wxString& message) override;
    void OpenUrl(const wxString& url, const wxString& session, const wxString& target) override;
    void OpenBrowser() override;
    void ReportOpenFailure(const wxString& message, int displayError, const wxString& target) override;

    // Runs over the configuration server that install what they fetch into the application.
    TaskSequenceFactory SequenceFactory();
    // The notification's popup goes with the other windows when the agent ends.
    void CloseNotification() { notification.Close(); }

private:
    // Unless the user turned notifications off.
    void Notify(const wxString& title, const wxString& message);

    AgentApp& app;
    // What the current connection run did, from its hand-over until its end.
    std::optional<RunOutcome> pendingOutcome;
    RunNotification notification;
};
