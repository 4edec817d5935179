// SPDX-License-Identifier: MIT
// The agent's start-up: the application object's construction and OnInit, whose steps run in
// the order below (a second start hands its request over before anything is opened, the log
// exists before the settings, the language before the first window).
#include "app/AgentApp.h"

#include "app/SessionEnd.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/PrivateFiles.h"
#include "base/ProductIdentity.h"
#include "base/UrlPasswords.h"
#include "config/AgentConfiguration.h"
#include "engines/ExternalBrowser.h"
#include "platform/sockets.h"
#include "settings/AgentPaths.h"
#include "settings/AgentSettings.h"
#include "settings/SettingNames.h"
#include "ui/AgentImages.h"
#include "ui/AgentWindow.h"
#include "ui/MessageBox.h"
#include "ui/TrayIcon.h"

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <cstdio>
#include <limits>

namespace {

// What the agent's children (the browser, the engines) learn of it from their environment.
void ExportAgentIdentity()
{
    wxSetEnv("CORVANE_APP_MODEL_ID", kAppModelId);
    wxSetEnv("CORVANE_AGENT_EXE_PATH", wxStandardPaths::Get().GetExecutablePath());
    wxSetEnv("CV_HOOK_EXTERNAL_BROWSER", "1");
}

}  // namespace

AgentApp::AgentApp()
{
    ExportAgentIdentity();
}

bool AgentApp::OnInit()
{
    DisableLogging();
    CreateSingleInstanceChecker();
    if (!wxApp::OnInit())
        return false;
    InstallSignalHandlers();
    if (ForwardToRunningInstance())
        return false;
    if (!options.browserHook.empty()) {
        // A link that reached no browser is a failed start.
        handedOver = HandLinkToExternalBrowser();
        return false;
    }
    SetApplicationNames();
    OpenAgentLog();
    InitSocketLayer();
    CreateImages();
    CreateSettingsStore();
    LoadStoredLanguage();
    ApplyDefaultOptions();
    CreateNotificationIcon();
    CreateHiddenFrame();
    MigrateUserDirectories();
    if (!StartTask()) {
        // Cancelling the first dialog is the user's choice to quit, not a failed start.
        if (task.StartCancelled())
            quitRequested = true;
        ReleaseSingletons();
        return false;
    }
    LogPrintf("start-up complete");
    return true;
}

bool AgentApp::HandLinkToExternalBrowser()
{
    // The agent is the desktop's link handler but does not run: the link goes to the user's own
    // browser rather than nowhere.
    if (options.openUrl.empty())
        return true;
    SetApplicationNames();
    OpenAgentLog();
    CreateSettingsStore();
    const bool opened = OpenLinkInExternalBrowser(*AgentSettings::Get());
    AgentSettings::Destroy();
    CloseLogFile();
    return opened;
}

bool AgentApp::OpenLinkInExternalBrowser(const AgentSettings& settings)
{
    const wxString url = HideUrlPasswords(options.openUrl);
    // A DefaultBrowser that is present and empty means the user's own browser is never used.
    if (!settings.IsDefaultBrowserEnabled()) {
        LogPrintfWide("browser hook without a running agent: %s is not opened, DefaultBrowser is empty", url);
        const wxString why =
            wxString::Format(_("%s was not opened: no %s agent runs and the DefaultBrowser setting is empty."), url,
                             kProductName);
        fprintf(stderr, "%s\n", static_cast<const char*>(why.utf8_str()));
        return false;
    }
    LogPrintfWide("browser hook without a running agent: %s goes to the external browser", url);
    DesktopBrowserDiscovery discovery;
    const ExternalBrowserCommand command =
        BuildExternalBrowserCommand(settings.GetDefaultBrowser(), options.openUrl, discovery);
    wxString message;
    if (StartExternalBrowser(command, options.openUrl, message))
        return true;
    ShowErrorBox(message);
    return false;
}

void AgentApp::DisableLogging()
{
    EnableLogging(false);
}

void AgentApp::CreateSingleInstanceChecker()
{
    engines.CreateService(urlRouting);
}

// Another agent of this user runs: this start hands its request over and ends. A request the
// running agent did not take ends the start as a failure, with the reason on standard error.
bool AgentApp::ForwardToRunningInstance()
{
    HandOver handOver;
    if (!engines.ForwardIfAnotherRunning(options.open, options.openUrl, options.browserHook, &handOver))
        return false;
    handedOver = handOver.delivered;
    if (!handOver.delivered)
        fprintf(stderr, "corvane-agent: the request was not handed over: %s\n",
                static_cast<const char*>(handOver.failure.utf8_str()));
    return true;
}

void AgentApp::SetApplicationNames()
{
    SetVendorName(kVendorName);
    SetAppName(kProductName);
    AgentPaths::Get().SetApplicationName(GetAppName());
}

void AgentApp::OpenAgentLog()
{
    // The data directory and the log's are the user's alone; ones an older version or a loose
    // umask left open to others are narrowed before anything more is written into them.
    AgentPaths& paths = AgentPaths::Get();
    if (PrepareOwnDirectory(paths.DataDir()))
        (void)PrepareOwnDirectory(wxFileName(paths.AgentLogPath()).GetPath());
    OpenLogFile(paths.AgentLogPath());
    engines.LogDeferredLines();
}

void AgentApp::InitSocketLayer()
{
    ::InitSocketLayer();
}

void AgentApp::CreateImages()
{
    AgentImages::Create();
}

void AgentApp::CreateSettingsStore()
{
    AgentSettings::Create();
}

void AgentApp::LoadStoredLanguage()
{
    if (language.Id() != 0)
        return;
    long stored = AgentSettings::Get()->ReadNumber(Setting::kLanguageId);
    // A number no language has would wrap into one when narrowed.
    if (stored < std::numeric_limits<int>::min() || stored > std::numeric_limits<int>::max())
        stored = Setting::kLanguageId.defaultValue;
    LoadLanguage(static_cast<int>(stored));
}

void AgentApp::ApplyDefaultOptions()
{
    ApplyOptionString(options, AgentSettings::Get()->GetDefaultOptions(), ';');
}

void AgentApp::CreateNotificationIcon()
{
    if (wxTaskBarIcon::IsAvailable()) {
        notificationIcon = new TrayIcon(*this);
        return;
    }
    LogPrintf("no notification area: the agent window gives access to the menu");
    agentWindow = new AgentWindow(*this);
}

void AgentApp::CreateHiddenFrame()
{
    mainFrame = new wxFrame(nullptr, wxID_ANY, kProductName, wxDefaultPosition, wxSize(0, 0),
                            wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW, "frame");
    SetTopWindow(mainFrame);
}

void AgentApp::MigrateUserDirectories()
{
    AgentPaths& paths = AgentPaths::Get();
    const wxString former = paths.FormerDataDir();
    wxString error;
    if (!former.empty() && !MoveDirectory(former, paths.DataDir(), error))
        ShowErrorBox(error);
}

void AgentApp::InstallSignalHandlers()
{
    // A logout or a service manager stops the agent with SIGTERM; it then quits like "Quit".
    InstallSessionEndHandlers(*this);
}

bool AgentApp::StartTask()
{
    task.SetSequenceFactory(SequenceFactory());
    return task.Start();
}
