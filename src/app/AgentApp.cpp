// SPDX-License-Identifier: MIT
#include "app/AgentApp.h"

#include "app/CommandLine.h"
#include "app/SessionEnd.h"
#include "base/Log.h"
#include "base/ProductIdentity.h"
#include "config/AgentConfiguration.h"
#include "config/EngineConfig.h"
#include "engines/BrowserInstance.h"
#include "engines/TypedUrl.h"
#include "settings/AgentSettings.h"
#include "ui/AboutDialog.h"
#include "ui/AgentImages.h"
#include "ui/AgentWindow.h"
#include "ui/MessageBox.h"
#include "ui/TrayIcon.h"

#include <wx/cmdline.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/thread.h>

AgentApp* TheAgentApp()
{
    return dynamic_cast<AgentApp*>(wxApp::GetInstance());
}

// Kept static so the accessors can answer without an instance; OnCmdLineHelp sets helpShown and
// ReallyQuit sets quitRequested.
bool AgentApp::helpShown = false;
bool AgentApp::quitRequested = false;
bool AgentApp::handedOver = false;

AgentApp::~AgentApp() = default;

bool AgentApp::LoadLanguage(int languageId)
{
    return language.Load(languageId);
}

bool AgentApp::LoadLanguage(const wxString& name)
{
    return language.Load(name);
}

// Shuts the task down first because whether its worker ended decides what else may be freed. The
// notification, tray icon and window go in every case.
void AgentApp::ReleaseSingletons()
{
    const bool workerEnded = task.Shutdown();
    notification.Close();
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
        (void)new std::shared_ptr<AgentConfiguration>(std::move(configuration));
        return;
    }
    AgentImages::Destroy();
    AgentSettings::Destroy();
}

// The log file closes last so that releasing the singletons and tearing down the engines can still
// log.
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

// When the base parser refuses the line, the options stay untouched. Otherwise the locale is
// loaded only after ApplyCommandLine has filled it in.
bool AgentApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (!wxApp::OnCmdLineParsed(parser))
        return false;
    ApplyCommandLine(parser, options);
    if (!options.locale.empty())
        LoadLanguage(options.locale);
    return true;
}

// The flag is set before the base call, which is the call that prints the help.
bool AgentApp::OnCmdLineHelp(wxCmdLineParser& parser)
{
    helpShown = true;
    return wxApp::OnCmdLineHelp(parser);
}

// Any exception a handler throws stops here: it is logged and shown in a box, and the event loop
// keeps running instead of unwinding.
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

bool AgentApp::HasOpenSessions() const
{
    return urlRouting.HasOpenSessions();
}

int AgentApp::OpenSessionCount() const
{
    return engines.OpenSessionCount();
}

// Always returns true. The engines learn of the new configuration before the window rebuilds. The
// shared_ptr lets requests that still hold the old configuration keep it after this reassignment.
bool AgentApp::SetConfiguration(std::unique_ptr<AgentConfiguration> newConfiguration)
{
    configuration = std::move(newConfiguration);
    engines.ConfigurationChanged(configuration);
    LogPrintf("configuration installed");
    if (agentWindow != nullptr)
        agentWindow->Rebuild();
    return true;
}

// Fails without a configured configuration. A URL or an open argument becomes one request;
// otherwise a plain browser opens. Setting onlyConnect afterwards means a later call opens
// nothing.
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
    state.authenticated = task.Parameters().auth != AuthMethod::None;
    state.enginesRunning = OpenSessionCount() > 0;
    state.offline = task.IsOffline();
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
    // A double click on the icon behaves as the open-homepage entry.
    if (id == kMenuDoubleClick)
        id = kMenuOpenHomepage;
    switch (id) {
    case kMenuReloadConfiguration:
        task.Reload();
        break;
    case kMenuAbout:
        ShowAboutDialog(language.CanonicalName(), configurationSource);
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

// A typed URL goes where a second start would send it: an engine, or else the user's own browser.
void AgentApp::AskAndOpenUrl()
{
    wxTextEntryDialog dialog(nullptr, _("Enter URL:"), _("Open URL"), wxString(), wxOK | wxCANCEL | wxCENTRE);
    // Cancelling, or having no configuration yet, opens nothing, and so does a typed value that
    // CompleteTypedUrl turns into an empty URL.
    if (dialog.ShowModal() != wxID_OK || !configuration)
        return;
    OpenUrlRequest request;
    request.url = CompleteTypedUrl(*configuration, dialog.GetValue());
    if (request.url.empty())
        return;
    request.strictConfiguration = true;
    (void)urlRouting.OpenUrl(request);
}

// The configuration's home page (or the user's own, where it allows one) wherever it is routed;
// without one the browser opens the start page its program has.
void AgentApp::OpenHomepage()
{
    // With the first engine running, even an empty home page goes through OpenUrlForUser. The
    // plain browser start is used only when nothing runs and there is no home page.
    const wxString home = configuration ? configuration->HomePage() : wxString();
    if (FirstEngineRuns() || !home.empty())
        (void)OpenUrlForUser(home);
    else
        (void)urlRouting.OpenBrowser();
}

// False when there is no configuration, no engine, or no engine programs yet. Only the first
// configured engine is asked.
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
    const int open = OpenSessionCount();
    // With sessions open, the warning icon and No as the default make quitting by a reflexive
    // Enter impossible. Anything but Yes returns false without quitting.
    const long icon = open > 0 ? (wxICON_WARNING | wxNO_DEFAULT) : wxICON_QUESTION;
    if (ShowMessageBox(QuitConfirmationText(open), kProductName, wxYES_NO | icon) != wxID_YES)
        return false;
    ReallyQuit();
    return true;
}

void AgentApp::ReallyQuit()
{
    // On the main thread the logged pointer is null; from another thread it is that thread.
    LogPrintf("ReallyQuit: %p", static_cast<void*>(wxThread::IsMain() ? nullptr : wxThread::This()));
    quitRequested = true;
    // Engines are killed, and the connection dialog is answered, only on the main thread.
    // ExitMainLoop runs from any thread.
    if (configuration && wxThread::IsMain())
        engines.KillAll();
    // The connection dialog may hold start-up in its own loop: answering it ends start-up too.
    if (wxThread::IsMain())
        EndModalConnectionDialog();
    ExitMainLoop();
}
