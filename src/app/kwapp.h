// SPDX-License-Identifier: MIT
// The application object: owns the options, the hidden frame, the timers and, as they arrive,
// the connection task, the notification icon and the loaded configuration. It has no visible
// main window; the event loop runs until ReallyQuit.
#pragma once

#include "app/AgentOptions.h"
#include "task/AgentTaskHost.h"
#include "task/CKwTask.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>

class wxLocale;
class wxMenu;
class IConnectDialog;
class CKwTaskBarIcon;
class KwConfiguration;

// Command identifiers of the notification icon's menu; -1 is its left double-click.
enum MenuCommand : int {
    kMenuReloadConfiguration = 200,
    kMenuAbout = 203,
    kMenuQuit = 204,
    kMenuOpenUrl = 206,
    kMenuOpenHomepage = 207,
    kMenuDoubleClick = -1,
};

// Timers delivered to the application object.
enum AppTimer : int {
    kIpcFlushTimer = 100,
    kAckTimer = 101,
};

// What decides the content of the notification icon's menu.
struct MenuState {
    bool configurationLoaded = false;
    bool authenticated = false;   // the settings hold an authentication method other than none
    bool enginesRunning = false;  // some engine has a running instance
};

// Fills `menu` for `state`: "Open homepage" (default item), "Open URL...", "Reload
// configuration", "About", "Quit", each only where it applies.
void FillMenu(wxMenu& menu, const MenuState& state);

// The text of the quit confirmation for `runningEngines` running engine programs.
wxString QuitConfirmationText(int runningEngines);

class kwapp : public wxApp {
public:
    kwapp();
    ~kwapp() override;

    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    bool OnCmdLineHelp(wxCmdLineParser& parser) override;
    static bool HelpWasShown() { return helpShown; }
    // The user (or the session's end) asked the agent to quit, possibly during start-up.
    static bool QuitWasRequested() { return quitRequested; }
    void HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const override;
    void OnUnhandledException() override;

    bool KWLoadLanguage(int languageId);
    bool KWLoadLanguage(const wxString& name);
    wxString LanguageCanonicalName() const;
    int32_t LanguageId() const { return languageId; }

    static void ShowError(const wxString& message);
    bool HasOpenSessions() const;
    // Takes over `newConfiguration`, releasing the one held before. GUI thread only.
    bool SetConfiguration(std::unique_ptr<KwConfiguration> newConfiguration);
    KwConfiguration* Configuration() const { return configuration.get(); }
    bool StartInitialBrowser();
    void BuildMenu(wxMenu& menu) const;
    void OnMenuEvent(wxCommandEvent& event);
    bool ConfirmQuit();
    void ReallyQuit();
    void OnBrowserAck();

    AgentOptions& Options() { return options; }
    wxFrame* MainFrame() const { return mainFrame; }
    CKwTask& Task() { return task; }
    // The connection dialog that exists at the moment, or null.
    IConnectDialog* ConnectionDialog() const { return connectionDialog; }
    void SetConnectionDialog(IConnectDialog* dialog) { connectionDialog = dialog; }

private:
    // Start-up steps, in the order OnInit runs them.
    void DisableLogging();
    void CreateSingleInstanceChecker();
    void ConnectTimers();
    bool ForwardToRunningInstance();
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
    void OnTimer(wxTimerEvent& event);
    int RunningEngineCount() const;
    MenuState CurrentMenuState() const;
    void AskAndOpenUrl();
    void OpenHomepage();

    CKwTaskBarIcon* notificationIcon = nullptr;
    std::unique_ptr<KwConfiguration> configuration;
    AgentTaskHost taskHost{*this};
    CKwTask task{taskHost};
    AgentOptions options;
    int32_t languageId = 0;
    IConnectDialog* connectionDialog = nullptr;
    wxFrame* mainFrame = nullptr;
    std::unique_ptr<wxTimer> ackTimer;
    bool ackPending = false;
    std::unique_ptr<wxLocale> locale;
    static bool helpShown;
    static bool quitRequested;
};

// The running agent application, or null when the process runs another application object
// (tests).
kwapp* TheAgentApp();
