// SPDX-License-Identifier: MIT
#include "app/kwapp.h"

#include "app/AgentImages.h"
#include "app/AgentPaths.h"
#include "app/AgentSettings.h"
#include "app/CommandLine.h"
#include "app/FileUtils.h"
#include "app/Languages.h"
#include "app/Log.h"
#include "config/KwConfiguration.h"
#include "config/PackageCache.h"
#include "net/CertificateTrust.h"
#include "platform/app_identity.h"
#include "platform/modal_dialogs.h"
#include "platform/sockets.h"
#include "task/CKwAboutDlg.h"
#include "task/CKwSSLEvent.h"
#include "task/CKwSplashScreen.h"
#include "task/CKwTaskBarIcon.h"
#include "ui/connect/IConnectDialog.h"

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

constexpr char kAppModelId[] = "halvorn.corvane";
constexpr char kVendorName[] = "Halvorn";
constexpr char kAppName[] = "Corvane";
// Used by MigrateUserDirectories, which swaps kAppName for this name in each user directory path
// to find where data was kept before.
constexpr char kFormerAppName[] = "Tarnel";
constexpr char kCatalogName[] = "corvane";

// Has no parent and stays above other windows. It blocks until answered.
void ShowBox(const wxString& text, const wxString& caption, long style)
{
    wxMessageDialog box(nullptr, text, caption, style | wxSTAY_ON_TOP);
    box.ShowModal();
}

// How long the agent may take to wind down once the session has ended.
constexpr int kQuitGraceSeconds = 5;

// Every dialog still waiting for an answer gets Cancel: nobody is left to give one.
void CancelOpenDialogs()
{
    // Only top-level windows the toolkit knows and shows modally are ended. CancelNativeDialogs
    // handles the dialogs outside wxTopLevelWindows.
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
    // Detached, so nothing waits for it. _exit ends the process without running destructors or
    // atexit handlers. If the agent leaves on its own first, the thread ends with the process.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(kQuitGraceSeconds));
        LogPrintf("still running %d s after the end of the session: leaving now", kQuitGraceSeconds);
        _exit(0);
    }).detach();
}

// Runs from the event loop, where the toolkit delivers the signal. ReallyQuit comes first, so the
// main loop is told to end. Dialogs are cancelled next, so their nested loops return. Last, the
// watchdog bounds the wait. With no agent application running, only the log line is written.
void OnTerminateSignal(int signal)
{
    LogPrintf("signal %d: ending the session", signal);
    kwapp* app = TheAgentApp();
    if (app == nullptr)
        return;
    app->ReallyQuit();
    CancelOpenDialogs();
    StartQuitWatchdog();
}

}  // namespace

// Null when the running application is not a kwapp, for instance the console application of the
// windowless commands.
kwapp* TheAgentApp()
{
    return dynamic_cast<kwapp*>(wxApp::GetInstance());
}

// Homepage and Open URL appear only with a configuration, and Reload only when an authentication
// method is also set; it is greyed while engines run. About and Quit are always there. With no
// configuration, the menu is just About and Quit.
void FillMenu(wxMenu& menu, const MenuState& state)
{
    if (state.configurationLoaded) {
        menu.Append(kMenuOpenHomepage, _("Open homepage"));
        menu.Append(kMenuOpenUrl, _("Open URL..."));
        if (state.authenticated) {
            menu.Append(kMenuReloadConfiguration, _("Reload configuration"));
            menu.Enable(kMenuReloadConfiguration, !state.enginesRunning);
        }
    }
    menu.Append(kMenuAbout, _("About"));
    menu.Append(kMenuQuit, _("Quit"));
}

// Zero or fewer running engines get the plain question. Otherwise the plural form is picked by
// count: 1 gives "1 opened session … it will be", and 3 gives "3 opened sessions … they will be".
wxString QuitConfirmationText(int runningEngines)
{
    if (runningEngines <= 0)
        return _("Are you sure you want to exit?");
    const wxString warning = wxString::Format(
        wxPLURAL("Warning: You have %d opened session.\n\nIf you exit, it will be immediately closed.",
                 "Warning: You have %d opened sessions.\n\nIf you exit, they will be immediately closed.",
                 runningEngines),
        runningEngines);
    return warning + "\n\n" + _("Are you sure you want to exit anyway?");
}

bool kwapp::helpShown = false;
bool kwapp::quitRequested = false;

// The timer is owned by the application and carries the id kAckTimer, so OnTimer can tell its
// events apart.
kwapp::kwapp() : ackTimer(std::make_unique<wxTimer>(this, kAckTimer))
{
    // The desktop has no per-process application identity call here; the variables that
    // children rely on are set all the same.
    if (SetProcessAppModelId(kAppModelId))
        LogPrintf("SetCurrentProcessExplicitAppUserModelID succeeded");
    else
        LogPrintf("SetCurrentProcessExplicitAppUserModelID failed");
    // Set in the process environment, so processes started afterwards inherit these values.
    wxSetEnv("CORVANE_APP_MODEL_ID", kAppModelId);
    wxSetEnv("CORVANE_AGENT_EXE_PATH", RunningExecutablePath());
    wxSetEnv("CV_HOOK_EXTERNAL_BROWSER", "1");
}

kwapp::~kwapp() = default;

// The order matters. The command line is parsed inside wxApp::OnInit, so `options` and a
// "--locale" language are set before the browser-hook check. The settings store is created before
// the stored language and the default options are read from it.
bool kwapp::OnInit()
{
    DisableLogging();
    CreateSingleInstanceChecker();
    // False when the command line was rejected or help was asked for; the agent then ends.
    if (!wxApp::OnInit())
        return false;
    ConnectTimers();
    InstallSignalHandlers();
    // Answers false here, so start-up always continues.
    if (ForwardToRunningInstance())
        return false;
    // A browser-hook call ends the process here, before the log, the settings or the icon are
    // created.
    if (!options.browserHook.empty())
        return false;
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
    // Whatever was created so far is released before start-up is abandoned.
    if (!StartTask()) {
        ReleaseSingletons();
        return false;
    }
    LogPrintf("start-up complete");
    return true;
}

void kwapp::DisableLogging()
{
    EnableLogging(false);
}

void kwapp::CreateSingleInstanceChecker()
{
    // The single-instance checker and the agent's IPC service arrive with the IPC channel.
}

void kwapp::ConnectTimers()
{
    // Every timer event of the application goes to OnTimer, which filters them by id.
    Bind(wxEVT_TIMER, &kwapp::OnTimer, this);
}

bool kwapp::ForwardToRunningInstance()
{
    // Without the single-instance checker every start is the first instance.
    return false;
}

void kwapp::SetApplicationNames()
{
    SetVendorName(kVendorName);
    SetAppName(kAppName);
}

void kwapp::OpenAgentLog()
{
    OpenLogFile(AgentPaths::Get().AgentLogPath());
}

void kwapp::InitSocketLayer()
{
    ::InitSocketLayer();
}

void kwapp::CreateImages()
{
    AgentImages::Create();
}

void kwapp::CreateSettingsStore()
{
    AgentSettings::Create();
}

void kwapp::LoadStoredLanguage()
{
    // A language already chosen, for instance by "--locale" during command-line parsing, wins over
    // the stored one.
    if (languageId != 0)
        return;
    long stored = AgentSettings::Get()->ReadNumber(Setting::kLanguageId);
    // A number no language has would wrap into one when narrowed.
    if (stored < std::numeric_limits<int>::min() || stored > std::numeric_limits<int>::max())
        stored = Setting::kLanguageId.defaultValue;
    // A stored 4294967298, read as a 64-bit long, would have narrowed to 2. After the check it is
    // replaced by the setting's default.
    KWLoadLanguage(static_cast<int>(stored));
}

void kwapp::ApplyDefaultOptions()
{
    // The stored default options are one string, split on ';' and applied to the same options the
    // command line filled.
    ApplyOptionString(options, AgentSettings::Get()->GetDefaultOptions(), ';');
}

void kwapp::CreateNotificationIcon()
{
    // Allocated with new and deleted, then nulled, in ReleaseSingletons.
    notificationIcon = new CKwTaskBarIcon(*this);
}

void kwapp::CreateHiddenFrame()
{
    // A zero-sized frame kept out of the taskbar becomes the top window. It is never shown here.
    mainFrame = new wxFrame(nullptr, wxID_ANY, kAppName, wxDefaultPosition, wxSize(0, 0),
                            wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW, "frame");
    SetTopWindow(mainFrame);
}

void kwapp::MigrateUserDirectories()
{
    AgentPaths& paths = AgentPaths::Get();
    // For each of the two data directories, the former location is the same path with every
    // kAppName replaced by kFormerAppName, so "…/Corvane" becomes "…/Tarnel". A failed move shows
    // an error box, and the next directory is still tried.
    for (const wxString& dir : {paths.RoamingDataDir(), paths.LocalDataDir()}) {
        wxString former = dir;
        former.Replace(kAppName, kFormerAppName);
        wxString error;
        if (!MoveDirectory(former, dir, error))
            ShowError(error);
    }
}

void kwapp::InstallSignalHandlers()
{
    // A logout or a service manager stops the agent with SIGTERM; it then quits like "Quit".
    SetSignalHandler(SIGTERM, OnTerminateSignal);
    SetSignalHandler(SIGINT, OnTerminateSignal);
}

bool kwapp::StartTask()
{
    // The callback looks up the application each time through TheAgentApp rather than capturing
    // this, and reviews the certificate with the task's splash screen.
    SetCertificateReview(
        [](CKwSSL* channel) { return VerifyServerCertificate(channel, TheAgentApp()->Task().GetSplash()); });
    ConnectPackageCache();
    // The sequence factory must be set before Start, which answers whether the task began.
    task.SetSequenceFactory(taskHost.SequenceFactory());
    return task.Start();
}

void kwapp::ReleaseSingletons()
{
    // The task is shut down before the singletons it may use are destroyed. The icon pointer is
    // nulled, so a second release does not delete it again.
    task.Shutdown();
    AgentImages::Destroy();
    AgentSettings::Destroy();
    delete notificationIcon;
    notificationIcon = nullptr;
}

int kwapp::OnExit()
{
    LogPrintf("OnExit");
    ReleaseSingletons();
    CloseLogFile();
    return 0;
}

void kwapp::OnInitCmdLine(wxCmdLineParser& parser)
{
    // The framework's own entries come first, then the agent's table.
    wxApp::OnInitCmdLine(parser);
    DescribeCommandLine(parser);
}

bool kwapp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (!wxApp::OnCmdLineParsed(parser))
        return false;
    ApplyCommandLine(parser, options);
    // A language named on the command line is loaded during parsing. That sets languageId, so
    // LoadStoredLanguage later leaves it alone.
    if (!options.locale.empty())
        KWLoadLanguage(options.locale);
    return true;
}

bool kwapp::OnCmdLineHelp(wxCmdLineParser& parser)
{
    // Recorded before the framework prints the help; the flag is static.
    helpShown = true;
    return wxApp::OnCmdLineHelp(parser);
}

void kwapp::HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const
{
    // An exception from any handler is caught here. It is logged and shown in a box, and the event
    // loop goes on.
    try {
        wxApp::HandleEvent(handler, func, event);
    } catch (...) {
        LogPrintf("exception in an event handler");
        ShowBox(wxString::Format(_("Exception in %s event handler"), kAppName), _("Event handler exception"),
                wxOK | wxICON_ERROR);
    }
}

void kwapp::OnUnhandledException()
{
    LogPrintf("unhandled exception");
    ShowBox(wxString::Format(_("Unhandled exception in %s"), kAppName), _("Unhandled exception"),
            wxOK | wxICON_ERROR);
}

// An empty name means the system language. An unknown name answers false without touching
// languageId or the loaded locale.
bool kwapp::KWLoadLanguage(const wxString& name)
{
    LogPrintf("KWLoadLanguage(%s)", static_cast<const char*>(name.mb_str()));
    if (name.empty())
        return KWLoadLanguage(StoredLanguage::kSystem);
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(name);
    if (info == nullptr) {
        LogPrintf("Language information not found");
        return false;
    }
    return KWLoadLanguage(FromToolkitLanguage(info->Language));
}

bool kwapp::KWLoadLanguage(int requested)
{
    LogPrintf("KWLoadLanguage(%d)", requested);
    int systemLanguage = 0;
    // The system language is looked up only when the system one is asked for; otherwise 0 is
    // passed to ResolveLanguage.
    if (requested == StoredLanguage::kSystem) {
        systemLanguage = FromToolkitLanguage(wxLocale::GetSystemLanguage());
        LogPrintf("System Language(%d)", systemLanguage);
    }
    const int resolved = ResolveLanguage(requested, systemLanguage);
    const int toolkit = ToToolkitLanguage(resolved);
    // Recorded before any loading, so it names the resolved language even when loading below
    // fails.
    languageId = resolved;
    if (locale && locale->GetLanguage() == toolkit) {
        LogPrintf("Language already loaded");
        return true;
    }
    // The old locale goes before the availability check, so an unavailable language leaves no
    // locale loaded.
    locale.reset();
    if (!wxLocale::IsAvailable(toolkit)) {
        LogPrintf("This language is not available in the system.");
        return false;
    }
    locale = std::make_unique<wxLocale>();
    // Catalogues are searched under the program's own "locale" directory and under the install
    // locale directory.
    wxLocale::AddCatalogLookupPathPrefix(AgentPaths::Get().ProgramDir() + "/locale");
    wxLocale::AddCatalogLookupPathPrefix(CORVANE_INSTALL_LOCALE_DIR);
    // A failed Init is only logged. The agent's catalogue is still added, and only its absence
    // answers false.
    if (!locale->Init(toolkit, wxLOCALE_LOAD_DEFAULT))
        LogPrintf("Cannot initialize locale and load wxstd.mo file");
    if (!locale->AddCatalog(kCatalogName)) {
        LogPrintf("Cannot find %s.mo file", kCatalogName);
        return false;
    }
    LogPrintf("Language (%d) loaded", resolved);
    return true;
}

wxString kwapp::LanguageCanonicalName() const
{
    const int toolkit = ToToolkitLanguage(languageId);
    // An unknown language gives an empty name.
    if (toolkit == wxLANGUAGE_UNKNOWN)
        return wxString();
    return wxLocale::GetLanguageCanonicalName(toolkit);
}

void kwapp::ShowError(const wxString& message)
{
    ShowBox(message, wxString::Format(_("%s Error"), kAppName), wxOK | wxICON_ERROR);
}

bool kwapp::HasOpenSessions() const
{
    return RunningEngineCount() > 0;
}

// Answers 0 here, so HasOpenSessions is false and the menu and quit box treat no engine as
// running.
int kwapp::RunningEngineCount() const
{
    // Engine instances arrive with the configuration; none can run before.
    return 0;
}

bool kwapp::SetConfiguration(std::unique_ptr<KwConfiguration> newConfiguration)
{
    // The previous configuration, if any, is destroyed by the move assignment. The answer is
    // always true.
    configuration = std::move(newConfiguration);
    LogPrintf("configuration installed");
    return true;
}

bool kwapp::StartInitialBrowser()
{
    // Without a configured configuration, false is answered and onlyConnect is left as it was.
    if (!configuration || !configuration->configured)
        return false;
    if (!options.onlyConnect)
        LogPrintf("configuration loaded: no browser can be started yet");
    // Set in every configured case, so later code sees the run as connect-only.
    options.onlyConnect = true;
    return true;
}

MenuState kwapp::CurrentMenuState() const
{
    MenuState state;
    state.configurationLoaded = configuration != nullptr;
    const AgentSettings* settings = AgentSettings::Get();
    // With no settings store, the state counts as not authenticated.
    state.authenticated = settings != nullptr && settings->GetAuthMethod() != AgentSettings::kAuthNone;
    state.enginesRunning = RunningEngineCount() > 0;
    return state;
}

void kwapp::BuildMenu(wxMenu& menu) const
{
    FillMenu(menu, CurrentMenuState());
}

void kwapp::OnMenuEvent(wxCommandEvent& event)
{
    int id = event.GetId();
    LogPrintf("OnMenuEvent: %d", id);
    // A double click on the icon acts as Open homepage.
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

void kwapp::AskAndOpenUrl()
{
    wxTextEntryDialog dialog(nullptr, _("Enter URL:"), _("Open URL"), "http://",
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString url = dialog.GetValue();
    if (url.empty() || url == "http://")
        return;
    // Only the request is logged.
    LogPrintfWide("open URL %s: no configuration loaded", url);
}

void kwapp::OpenHomepage()
{
    LogPrintf("open homepage: no configuration loaded");
}

bool kwapp::ConfirmQuit()
{
    const int running = RunningEngineCount();
    // With engines running, the box warns and makes No the default, so pressing Enter does not
    // quit.
    const long icon = running > 0 ? (wxICON_WARNING | wxNO_DEFAULT) : wxICON_QUESTION;
    wxMessageDialog box(nullptr, QuitConfirmationText(running), kAppName, wxYES_NO | icon);
    if (box.ShowModal() != wxID_YES)
        return false;
    ReallyQuit();
    return true;
}

// May run off the main thread: the log line then shows the calling thread. The connection dialog
// is ended only on the main thread, while the quit flag is set and the main loop told to exit from
// any thread.
void kwapp::ReallyQuit()
{
    LogPrintf("ReallyQuit: %p", static_cast<void*>(wxThread::IsMain() ? nullptr : wxThread::This()));
    quitRequested = true;
    // The connection dialog may hold start-up in its own loop: answering it ends start-up too.
    auto* dialog = dynamic_cast<wxDialog*>(connectionDialog);
    if (wxThread::IsMain() && dialog != nullptr && dialog->IsModal())
        dialog->EndModal(wxID_CANCEL);
    ExitMainLoop();
}

void kwapp::OnBrowserAck()
{
    // The acknowledgement arrived, so the pending flag is cleared and the timer stopped before it
    // can report a missing one.
    ackPending = false;
    ackTimer->Stop();
}

void kwapp::OnTimer(wxTimerEvent& event)
{
    // Ignores other timers, and an acknowledgement that already came; otherwise it clears the flag
    // and logs once.
    if (event.GetId() == kAckTimer && ackPending) {
        ackPending = false;
        LogPrintf("no acknowledgement from the engine");
    }
}
