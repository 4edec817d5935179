// SPDX-License-Identifier: MIT
// What becomes of the connection task's runs: the configuration they install, the browser they
// start, the URLs they open, the failures reported to whoever asked, and the end of the agent.
// Also the application's options and language, which every run starts from. The application
// provides it; tests provide their own.
#pragma once

#include "settings/ConnectionParameters.h"

#include <wx/string.h>

struct AgentOptions;

enum class BackupInstall {
    Installed,          // the configuration now belongs to the application
    NotConfigured,      // the file did not give a usable configuration
    DirectoriesFailed,  // the user directories could not be prepared; see the message
};

class RunResults {
public:
    virtual ~RunResults() = default;

    virtual AgentOptions& Options() = 0;
    // The canonical name of the agent's language (e.g. "fr_FR"), or empty.
    virtual wxString LanguageName() const { return {}; }

    // Starts the browser of the configuration the application holds; false without one.
    virtual bool StartInitialBrowser() = 0;
    virtual void ReallyQuit() = 0;
    // A connection run with `parameters` has ended and its progress view is gone; a successful
    // one has handed its configuration over before.
    virtual void ConnectionRunEnded(const ConnectionParameters& /*parameters*/) {}

    // The backup configuration file, empty when there is none.
    virtual wxString BackupConfigurationPath() = 0;
    // Why the backup configuration at `path` may not be used (it is older than the machine
    // allows), empty text when it may.
    virtual wxString BackupRefusal(const wxString& path) = 0;
    // Builds a configuration from `path`, prepares the user directories for it and hands it
    // to the application.
    virtual BackupInstall InstallBackupConfiguration(const wxString& path, wxString& message) = 0;

    // URL routing after an open run. `displayError`: the requester shows the failure, not a
    // local dialog.
    virtual void OpenUrl(const wxString& url, const wxString& session, const wxString& target) = 0;
    virtual void OpenBrowser() = 0;
    virtual void ReportOpenFailure(const wxString& message, bool displayError, const wxString& target) = 0;
};
