// SPDX-License-Identifier: MIT
#include "app/AgentApp.h"

#include "app/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "ui/MessageBox.h"
#include "base/ProductIdentity.h"
#include "config/AgentConfiguration.h"
#include "config/EngineConfig.h"
#include "engines/BrowserInstance.h"
#include "engines/ExternalBrowser.h"
#include "base/UrlPasswords.h"
#include "platform/app_identity.h"
#include "platform/gtk/modal_dialogs.h"
#include "platform/sockets.h"
#include "settings/AgentPaths.h"
#include "settings/AgentSettings.h"
#include "settings/Languages.h"
#include "ui/AboutDialog.h"
#include "ui/AgentWindow.h"
#include "ui/AgentImages.h"
#include "ui/connect/ConnectDialog.h"
#include "ui/TrayIcon.h"

#include <wx/cmdline.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/textdlg.h>
#include <wx/thread.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <limits>

namespace {

// How long the agent may take to wind down once the session has ended.
constexpr int kQuitGraceSeconds = 5;

// Every dialog still waiting for an answer gets Cancel: nobody is left to give one.
void CancelOpenDialogs()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }
    CancelNativeDialogs();
}

// Should the agent still be running after the grace period (a handler that opened yet another
// box, a worker that does not answer), it leaves anyway rather than hang the logout.
void StartQuitWatchdog()
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(kQuitGraceSeconds));
        LogPrintf("still running %d s after the end of the session: leaving now", kQuitGraceSeconds);
        _exit(0);
    }).detach();
}

// The connection dialog showing modally, if any, answers Cancel.
void EndModalConnectionDialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<ConnectDialog*>(window);
        if (dialog != nullptr && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }
}

void OnTerminateSignal(int signal)
{
    LogPrintf("signal %d: ending the session", signal);
    AgentApp* app = TheAgentApp();
    if (app == nullptr)
        return;
    app->ReallyQuit();
    CancelOpenDialogs();
    StartQuitWatchdog();
}

}  // namespace

AgentApp* TheAgentApp()
{
    return dynamic_cast<AgentApp*>(wxApp::GetInstance());
}

bool AgentApp::helpShown = false;
bool AgentApp::quitRequested = false;
bool AgentApp::handedOver = false;

AgentApp::AgentApp()
{
    // The desktop has no per-process application identity call here; the variables that
    // children rely on are set all the same.
    if (SetProcessAppModelId(kAppModelId))
        LogPrintf("SetCurrentProcessExplicitAppUserModelID succeeded");
    else
        LogPrintf("SetCurrentProcessExplicitAppUserModelID failed");
    wxSetEnv("CORVANE_APP_MODEL_ID", kAppModelId);
    wxSetEnv("CORVANE_AGENT_EXE_PATH", RunningExecutablePath());
    wxSetEnv("CV_HOOK_EXTERNAL_BROWSER", "1");
}

AgentApp::~AgentApp() = default;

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
        handedOver = true;
        HandLinkToExternalBrowser();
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
        ReleaseSingletons();
        return false;
    }
    LogPrintf("start-up complete");
    return true;
}

void AgentApp::HandLinkToExternalBrowser()
{
    // The agent is the desktop's link handler but does not run: the link goes to the user's own
    // browser rather than nowhere.
    if (options.openUrl.empty())
        return;
    SetApplicationNames();
    OpenAgentLog();
    CreateSettingsStore();
    LogPrintfWide("browser hook without a running agent: %s goes to the external browser",
                  HideUrlPasswords(options.openUrl));
    DesktopBrowserDiscovery discovery;
    const ExternalBrowserCommand command =
        BuildExternalBrowserCommand(AgentSettings::Get()->GetDefaultBrowser(), options.openUrl, discovery);
    wxString message;
    if (!StartExternalBrowser(command, options.openUrl, message))
        ShowErrorBox(message);
    AgentSettings::Destroy();
    CloseLogFile();
}

void AgentApp::DisableLogging()
{
    EnableLogging(false);
}

void AgentApp::CreateSingleInstanceChecker()
{
    engines.CreateService(urlRouting);
}

bool AgentApp::ForwardToRunningInstance()
{
    handedOver = engines.ForwardIfAnotherRunning(options.open, options.openUrl, options.browserHook);
    return handedOver;
}

void AgentApp::SetApplicationNames()
{
    SetVendorName(kVendorName);
    SetAppName(kProductName);
    AgentPaths::Get().SetApplicationName(GetAppName());
}

void AgentApp::OpenAgentLog()
{
    OpenLogFile(AgentPaths::Get().AgentLogPath());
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
    if (languageId != 0)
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
    for (const wxString& dir : {paths.RoamingDataDir(), paths.LocalDataDir()}) {
        wxString former = dir;
        former.Replace(kProductName, kFormerProductName);
        wxString error;
        if (!MoveDirectory(former, dir, error))
            ShowErrorBox(error);
    }
}

void AgentApp::InstallSignalHandlers()
{
    // A logout or a service manager stops the agent with SIGTERM; it then quits like "Quit".
    SetSignalHandler(SIGTERM, OnTerminateSignal);
    SetSignalHandler(SIGINT, OnTerminateSignal);
}

bool AgentApp::StartTask()
{
    task.SetSequenceFactory(taskHost.SequenceFactory());
    return task.Start();
}

void AgentApp::ReleaseSingletons()
{
    const bool workerEnded = task.Shutdown();
    taskHost.CloseNotification();
    delete notificationIcon;
    notificationIcon = nullptr;
    if (agentWindow != nullptr) {
        agentWindow->Destroy();
        agentWindow = nullptr;
    }
    if (!workerEnded) {
        // A worker that does not end may still read the settings and the configuration: they
        // stay for the few moments the process has left.
        LogPrintf("leaving the settings and the configuration to the running worker");
        (void)configuration.release();
        return;
    }
    AgentImages::Destroy();
    AgentSettings::Destroy();
}

int AgentApp::OnExit()
{
    LogPrintf("OnExit");
    ReleaseSingletons();
    engines.TearDown();
    CloseLogFile();
    return 0;
}

void AgentApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxApp::OnInitCmdLine(parser);
    DescribeCommandLine(parser);
}

bool AgentApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (!wxApp::OnCmdLineParsed(parser))
        return false;
    ApplyCommandLine(parser, options);
    if (!options.locale.empty())
        LoadLanguage(options.locale);
    return true;
}

bool AgentApp::OnCmdLineHelp(wxCmdLineParser& parser)
{
    helpShown = true;
    return wxApp::OnCmdLineHelp(parser);
}

void AgentApp::HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const
{
    try {
        wxApp::HandleEvent(handler, func, event);
    } catch (...) {
        LogPrintf("exception in an event handler");
        ShowMessageBox(wxString::Format(_("Exception in %s event handler"), kProductName), _("Event handler exception"),
                wxOK | wxICON_ERROR);
    }
}

void AgentApp::OnUnhandledException()
{
    LogPrintf("unhandled exception");
    ShowMessageBox(wxString::Format(_("Unhandled exception in %s"), kProductName), _("Unhandled exception"),
            wxOK | wxICON_ERROR);
}

bool AgentApp::LoadLanguage(const wxString& name)
{
    LogPrintf("KWLoadLanguage(%s)", static_cast<const char*>(name.mb_str()));
    if (name.empty())
        return LoadLanguage(StoredLanguage::kSystem);
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(name);
    if (info == nullptr) {
        LogPrintf("Language information not found");
        return false;
    }
    return LoadLanguage(FromToolkitLanguage(info->Language));
}

bool AgentApp::LoadLanguage(int requested)
{
    LogPrintf("KWLoadLanguage(%d)", requested);
    int systemLanguage = 0;
    if (requested == StoredLanguage::kSystem) {
        systemLanguage = FromToolkitLanguage(wxLocale::GetSystemLanguage());
        LogPrintf("System Language(%d)", systemLanguage);
    }
    const int resolved = ResolveLanguage(requested, systemLanguage);
    const int toolkit = ToToolkitLanguage(resolved);
    languageId = resolved;
    if (locale && locale->GetLanguage() == toolkit) {
        LogPrintf("Language already loaded");
        return true;
    }
    locale.reset();
    if (!wxLocale::IsAvailable(toolkit)) {
        LogPrintf("This language is not available in the system.");
        return false;
    }
    locale = std::make_unique<wxLocale>();
    wxLocale::AddCatalogLookupPathPrefix(AgentPaths::Get().ProgramDir() + "/locale");
    wxLocale::AddCatalogLookupPathPrefix(AgentPaths::Get().InstalledCatalogueDir());
    if (!locale->Init(toolkit, wxLOCALE_LOAD_DEFAULT))
        LogPrintf("Cannot initialize locale and load wxstd.mo file");
    if (!locale->AddCatalog(kCatalogName)) {
        LogPrintf("Cannot find %s.mo file", kCatalogName);
        return false;
    }
    LogPrintf("Language (%d) loaded", resolved);
    return true;
}

wxString AgentApp::LanguageCanonicalName() const
{
    const int toolkit = ToToolkitLanguage(languageId);
    if (toolkit == wxLANGUAGE_UNKNOWN)
        return wxString();
    return wxLocale::GetLanguageCanonicalName(toolkit);
}

bool AgentApp::HasOpenSessions() const
{
    return RunningEngineCount() > 0;
}

int AgentApp::RunningEngineCount() const
{
    return engines.RunningCount();
}

bool AgentApp::SetConfiguration(std::unique_ptr<AgentConfiguration> newConfiguration)
{
    engines.ConfigurationChanged(newConfiguration.get());
    configuration = std::move(newConfiguration);
    LogPrintf("configuration installed");
    if (agentWindow != nullptr)
        agentWindow->Rebuild();
    return true;
}

bool AgentApp::StartInitialBrowser()
{
    if (!configuration || !configuration->configured)
        return false;
    if (!options.onlyConnect) {
        if (!options.openUrl.empty() || !options.open.empty())
            (void)urlRouting.OpenUrl({options.openUrl, options.open, wxString(), false, false, false, true, false});
        else
            (void)urlRouting.OpenBrowser();
    }
    options.onlyConnect = true;
    return true;
}

MenuState AgentApp::CurrentMenuState() const
{
    MenuState state;
    state.configurationLoaded = configuration != nullptr;
    const AgentSettings* settings = AgentSettings::Get();
    state.authenticated = settings != nullptr && settings->GetAuthMethod() != AgentSettings::kAuthNone;
    state.enginesRunning = RunningEngineCount() > 0;
    return state;
}

void AgentApp::BuildMenu(wxMenu& menu) const
{
    FillMenu(menu, CurrentMenuState());
}

void AgentApp::OnMenuEvent(wxCommandEvent& event)
{
    int id = event.GetId();
    LogPrintf("OnMenuEvent: %d", id);
    if (id == kMenuDoubleClick)
        id = kMenuOpenHomepage;
    switch (id) {
    case kMenuReloadConfiguration:
        // Refused while a run is in progress.
        (void)task.StartConnect(wxString(), wxString());
        break;
    case kMenuAbout:
        ShowAboutDialog(LanguageCanonicalName());
        break;
    case kMenuQuit:
        ConfirmQuit();
        break;
    case kMenuOpenUrl:
        AskAndOpenUrl();
        break;
    case kMenuOpenHomepage:
        OpenHomepage();
        break;
    default:
        break;
    }
}

void AgentApp::AskAndOpenUrl()
{
    wxTextEntryDialog dialog(nullptr, _("Enter URL:"), _("Open URL"), "http://",
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString url = dialog.GetValue();
    if (url.empty() || url == "http://")
        return;
    (void)OpenUrlForUser(url);
}

void AgentApp::OpenHomepage()
{
    if (FirstEngineRuns())
        (void)OpenUrlForUser(wxString());
    else
        (void)urlRouting.OpenBrowser();
}

bool AgentApp::FirstEngineRuns() const
{
    const EnginePrograms* programs = engines.Programs();
    if (!configuration || configuration->engines.empty() || programs == nullptr)
        return false;
    const BrowserInstance* instance = programs->InstanceOf(*configuration->engines.front());
    return instance != nullptr && instance->IsRunning();
}

bool AgentApp::OpenUrlForUser(const wxString& url)
{
    OpenUrlRequest request;
    request.url = url;
    request.noExternalBrowser = true;
    request.strictConfiguration = true;
    return urlRouting.OpenUrl(request);
}

bool AgentApp::ConfirmQuit()
{
    const int running = RunningEngineCount();
    const long icon = running > 0 ? (wxICON_WARNING | wxNO_DEFAULT) : wxICON_QUESTION;
    if (ShowMessageBox(QuitConfirmationText(running), kProductName, wxYES_NO | icon) != wxID_YES)
        return false;
    ReallyQuit();
    return true;
}

void AgentApp::ReallyQuit()
{
    LogPrintf("ReallyQuit: %p", static_cast<void*>(wxThread::IsMain() ? nullptr : wxThread::This()));
    quitRequested = true;
    if (configuration && wxThread::IsMain())
        engines.KillAll();
    // The connection dialog may hold start-up in its own loop: answering it ends start-up too.
    if (wxThread::IsMain())
        EndModalConnectionDialog();
    ExitMainLoop();
}
