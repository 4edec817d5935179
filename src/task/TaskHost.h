// SPDX-License-Identifier: MIT
// What the connection task needs of the rest of the agent: the application's options and
// decisions, its windows and dialogs, the backup configuration, and URL routing. The
// application provides it; tests provide their own.
#pragma once

#include "settings/ConnectionParameters.h"

#include <wx/string.h>

#include <memory>

struct AgentOptions;
class ProgressView;
class TlsChannel;

// The connection dialog as the task's start uses it: created hidden, given the options, then
// either connecting without being shown or shown modally.
class ConnectionStartDialog {
public:
    virtual ~ConnectionStartDialog() = default;
    [[nodiscard]] virtual bool ApplyOptions(AgentOptions& options) = 0;
    // True when the stored parameters were complete and have been applied.
    [[nodiscard]] virtual bool TryAutoConnect() = 0;
    virtual int ShowModal() = 0;
    // The parameters applied last, by TryAutoConnect or by the shown dialog's OK.
    virtual ConnectionParameters Parameters() const = 0;
};

enum class BackupInstall {
    Installed,          // the configuration now belongs to the application
    NotConfigured,      // the file did not give a usable configuration
    DirectoriesFailed,  // the user directories could not be prepared; see the message
};

class TaskHost {
public:
    virtual ~TaskHost() = default;

    virtual AgentOptions& Options() = 0;
    // A new connection dialog, or null while the program has none to offer.
    virtual std::unique_ptr<ConnectionStartDialog> CreateConnectionDialog() = 0;
    virtual bool StartInitialBrowser() = 0;
    virtual void ShowError(const wxString& message) = 0;
    // A warning, and a question answered with yes or no (true for yes), in boxes captioned
    // with the product's name.
    virtual void ShowWarning(const wxString& message) = 0;
    virtual bool AskYesNo(const wxString& question) = 0;
    virtual void ReallyQuit() = 0;
    // Asks the user for credentials for the proxy `proxy` names; true when they were entered
    // into it.
    virtual bool AskProxyCredentials(ProxyChoice& proxy) = 0;
    // The user's decision on the certificate of `channel`'s session, and the user's answer to
    // a challenge (empty when dismissed). The task keeps its progress view out of the way.
    virtual bool ReviewCertificate(TlsChannel& channel) = 0;
    virtual wxString AnswerChallenge(const wxString& challenge) = 0;
    // A new progress view, shown at once; the task dismisses it.
    virtual ProgressView* CreateProgressView() = 0;
    // A connection run with `parameters` has ended and its progress view is gone; a successful
    // one has handed its configuration over before.
    virtual void ConnectionRunEnded(const ConnectionParameters& /*parameters*/) {}
    // The canonical name of the agent's language (e.g. "fr_FR"), or empty.
    virtual wxString LanguageName() { return {}; }

    // The backup configuration file, empty when there is none.
    virtual wxString BackupConfigurationPath() = 0;
    // Builds a configuration from `path`, prepares the user directories for it and hands it
    // to the application.
    virtual BackupInstall InstallBackupConfiguration(const wxString& path, wxString& message) = 0;

    // URL routing after an open run.
    virtual void OpenUrl(const wxString& url, const wxString& session, const wxString& target) = 0;
    virtual void OpenBrowser() = 0;
    virtual void ReportOpenFailure(const wxString& message, int displayError, const wxString& target) = 0;
};
