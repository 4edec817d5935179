// SPDX-License-Identifier: MIT
// The application object: owns the options, the hidden frame and, as they arrive, the
// connection task, the notification icon and the loaded configuration. It has no visible main
// window; the event loop runs until ReallyQuit.
#pragma once

#include "app/AgentLanguage.h"
#include "app/AgentTaskWindows.h"
#include "app/AgentRoutingHost.h"
#include "engines/AgentEngines.h"
#include "engines/UrlRouter.h"
#include "protocol/RunOutcome.h"
#include "settings/AgentOptions.h"
#include "task/ConnectionTask.h"
#include "task/RunResults.h"
#include "task/TaskSequence.h"
#include "ui/AgentMenu.h"
#include "ui/RunNotification.h"
#include "ui/TrayIcon.h"

#include <wx/app.h>

#include <cstdint>
#include <memory>
#include <optional>

class wxMenu;
class AgentConfiguration;
class AgentSettings;
class AgentWindow;

class AgentApp : public wxApp, public TrayMenuOwner, public RunResults {
public:
    AgentApp();
    ~AgentApp() override;

    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    bool OnCmdLineHelp(wxCmdLineParser& parser) override;
    static bool HelpWasShown() { return helpShown; }
    // The user (or the session's end) asked the agent to quit, possibly during start-up.
    static bool QuitWasRequested() { return quitRequested; }
    // The start only handed its request to the running agent, or had nothing to hand over.
    static bool HandedOver() { return handedOver; }
    void HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const override;
    void OnUnhandledException() override;

    bool LoadLanguage(int languageId);
    bool LoadLanguage(const wxString& name);
    wxString LanguageCanonicalName() const { return language.CanonicalName(); }
    wxString LanguageName() const override;
    int32_t LanguageId() const { return language.Id(); }

    bool HasOpenSessions() const;
    // Takes over `newConfiguration`, releasing the one held before. GUI thread only.
    bool SetConfiguration(std::unique_ptr<AgentConfiguration> newConfiguration);
    AgentConfiguration* Configuration() const { return configuration.get(); }
    bool StartInitialBrowser() override;
    void BuildMenu(wxMenu& menu) const override;
    void OnMenuEvent(wxCommandEvent& event) override;
    bool ConfirmQuit();
    void ReallyQuit() override;

    // What becomes of the connection task's runs.
    void ConnectionRunEnded(const ConnectionParameters& parameters) override;
    wxString BackupConfigurationPath() override;
    wxString BackupRefusal(const wxString& path) override;
    BackupInstall InstallBackupConfiguration(const wxString& path, wxString& message) override;
    void OpenUrl(const wxString& url, const wxString& session, const wxString& target) override;
    void OpenBrowser() override;
    void ReportOpenFailure(const wxString& message, bool displayError, const wxString& target) override;

    AgentOptions& Options() override { return options; }
    wxFrame* MainFrame() const { return mainFrame; }
    ConnectionTask& Task() { return task; }
    AgentEngines& Engines() { return engines; }
    UrlRouter& Routing() { return urlRouting; }
    // A URL the user typed or asked for from the menu: no external browser, strict.
    bool OpenUrlForUser(const wxString& url);

private:
    // Start-up steps, in the order OnInit runs them (app/AgentStartup.cpp).
    void DisableLogging();
    void CreateSingleInstanceChecker();
    bool ForwardToRunningInstance();
    // False when the link was not opened.
    bool HandLinkToExternalBrowser();
    bool OpenLinkInExternalBrowser(const AgentSettings& settings);
    void SetApplicationNames();
    void OpenAgentLog();
    void InitSocketLayer();
    void CreateImages();
    void CreateSettingsStore();
    void LoadStoredLanguage();
    void ApplyDefaultOptions();
    void CreateNotificationIcon();
    void CreateHiddenFrame();
    void MigrateUserDirectories();
    bool StartTask();
    void InstallSignalHandlers();

    void ReleaseSingletons();
    // Engines with a running instance, not programs: a browser with no engine open counts
    // nothing, three engines open in one browser count three.
    int OpenSessionCount() const;
    MenuState CurrentMenuState() const;
    void AskAndOpenUrl();
    void OpenHomepage();
    bool FirstEngineRuns() const;
    // Runs over the configuration server that install what they fetch into the application.
    TaskSequenceFactory SequenceFactory();
    // Unless the user turned notifications off.
    void Notify(const wxString& title, const wxString& message);

    TrayIcon* notificationIcon = nullptr;
    // Only where the desktop has no notification area.
    AgentWindow* agentWindow = nullptr;
    // Shared with the requests that still wait for its browser.
    std::shared_ptr<AgentConfiguration> configuration;
    // Where it came from and when, as the About box tells it.
    wxString configurationSource;
    // What the current connection run did, from its hand-over until its end.
    std::optional<RunOutcome> pendingOutcome;
    RunNotification notification;
    AgentTaskWindows taskWindows{[this](int chosen) { return LoadLanguage(chosen); }};
    ConnectionTask task{taskWindows, *this};
    AgentOptions options;
    wxFrame* mainFrame = nullptr;
    AgentLanguage language;
    // After the configuration: its programs go before it does.
    AgentRoutingHost routingHost{*this};
    UrlRouter urlRouting{routingHost};
    AgentEngines engines;
    static bool helpShown;
    static bool handedOver;
    static bool quitRequested;
};

// The running agent application, or null when the process runs another application object
// (tests).
AgentApp* TheAgentApp();
