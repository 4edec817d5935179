// SPDX-License-Identifier: MIT
#include "task/ConnectionTask.h"

#include "base/Log.h"
#include "base/ProductIdentity.h"
#include "settings/AgentOptions.h"
#include "task/ConnectionWorker.h"
#include "task/ProgressView.h"
#include "task/RunResults.h"
#include "task/TaskWindows.h"
#include "task/TaskSteps.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>

namespace {

// True while a task event is being handled; events arriving meanwhile (through the nested
// event loop of a dialog the handler shows) wait in the task's queue.
bool taskBusy = false;

// Clears the flag however the handler leaves, so that an exception shown by the
// application's event hook does not leave every later event queued for ever.
class BusyScope {
public:
    BusyScope() { taskBusy = true; }
    ~BusyScope() { taskBusy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace

ConnectionTask::ConnectionTask(TaskWindows& taskWindows, RunResults& runResults)
    : windows(taskWindows), results(runResults), channel(std::make_shared<TaskChannel>(*this))
{
    Bind(EVT_TASK_NOTIFICATION, &ConnectionTask::OnTaskEvent, this);
    Bind(EVT_GUI_REQUEST_TYPE, &ConnectionTask::OnGuiRequest, this);
}

namespace {

// A cancelled worker notices within a second (every wait polls that often); this leaves it
// room for the step it is in.
constexpr std::chrono::seconds kWorkerEndWait{3};

}  // namespace

ConnectionTask::~ConnectionTask()
{
    (void)Shutdown();
}

bool ConnectionTask::Shutdown()
{
    channel->Detach();
    const bool workerEnded = worker == nullptr || channel->WaitForWorker(kWorkerEndWait);
    if (workerEnded)
        ReleaseWorker();
    else
        LogPrintf("CKwTask: the worker has not ended");
    CloseSplash();
    return workerEnded;
}

// Only once the worker has said it is done: what is left of its thread ends at once.
void ConnectionTask::ReleaseWorker()
{
    if (worker == nullptr)
        return;
    (void)worker->Wait();
    delete worker;
    worker = nullptr;
}

bool ConnectionTask::Start()
{
    return StartWithDialog(false);
}

bool ConnectionTask::StartWithDialog(bool keepPassword)
{
    std::unique_ptr<ConnectionStartDialog> dialog = windows.CreateConnectionDialog();
    if (!dialog) {
        LogPrintf("no connection dialog: not connecting");
        return true;
    }
    if (!dialog->ApplyOptions(results.Options()))
        return false;
    if (results.Options().offline)
        return LoadBackupConfiguration();
    autoConnect = dialog->TryAutoConnect();
    if (!autoConnect) {
        if (keepPassword)
            dialog->KeepPassword(parameters);
        if (dialog->ShowModal() != wxID_OK) {
            startCancelled = true;
            return false;
        }
    }
    parameters = dialog->Parameters();
    dialog.reset();
    return StartConnect(results.Options().openUrl, results.Options().open);
}

bool ConnectionTask::StartConnect(const wxString& url, const wxString& session)
{
    return StartRun(RunMode::Connect, url, session, wxString(), false);
}

void ConnectionTask::Reload()
{
    if (worker != nullptr) {
        LogPrintf("CKwTask: a run is in progress, reload refused");
        return;
    }
    if (offline)
        ConnectFromOffline();
    else
        (void)StartConnect(wxString(), wxString());
}

bool ConnectionTask::StartOpen(const wxString& url, const wxString& session, const wxString& target, bool extractOnly,
                               bool displayError, bool openBrowser)
{
    if (offline) {
        // Asked from the event loop afterwards: whoever wanted the packages gets its answer first.
        CallAfter([this, url] { OfferToConnect(url); });
        return false;
    }
    if (!StartRun(extractOnly ? RunMode::ExtractOnly : RunMode::Open, url, session, target, openBrowser))
        return false;
    displayErrors = displayError;
    return true;
}

bool ConnectionTask::StartRun(RunMode mode, const wxString& url, const wxString& session, const wxString& target,
                              bool openBrowser)
{
    if (worker != nullptr) {
        LogPrintf("CKwTask: a run is in progress, start refused");
        return false;
    }
    if (!sequenceFactory) {
        LogPrintf("CKwTask: no connection sequence available");
        return false;
    }
    auto* thread = new ConnectionWorker(channel, sequenceFactory(),
                                        {mode, url, session, target, openBrowser, results.LanguageName(), parameters});
    if (thread->Create() != wxTHREAD_NO_ERROR) {
        LogPrintf("CKwTask: cannot create the worker thread");
        delete thread;
        return false;
    }
    worker = thread;
    channel->WorkerStarting();
    runMode = mode;
    // What an earlier run reported says nothing about this one.
    failureClass.reset();
    lastError.clear();
    OpenSplash();
    if (thread->Run() != wxTHREAD_NO_ERROR) {
        LogPrintf("CKwTask: cannot start the worker thread");
        channel->WorkerDone();
        delete thread;
        worker = nullptr;
        runMode = RunMode::Idle;
        CloseSplash();
        return false;
    }
    return true;
}

bool ConnectionTask::IsCancelled() const
{
    return channel->IsCancelled();
}

bool ConnectionTask::IsCancelledLocked() const
{
    return splash != nullptr && splash->IsAborted();
}

ProgressView* ConnectionTask::GetSplash() const
{
    wxCriticalSectionLocker hold(channel->lock);
    return splash;
}

void ConnectionTask::OnGuiRequest(GuiRequestEvent& event)
{
    event.Execute();
}

void ConnectionTask::OnTaskEvent(TaskEvent& event)
{
    if (taskBusy) {
        deferred.push_back(std::make_unique<TaskEvent>(event));
        return;
    }
    Handle(event);
    while (!deferred.empty()) {
        const std::unique_ptr<TaskEvent> next = std::move(deferred.front());
        deferred.pop_front();
        Handle(*next);
    }
}

void ConnectionTask::Handle(const TaskEvent& event)
{
    const BusyScope busy;
    LogEvent(event);
    std::visit([this](const auto& note) { Act(note); }, event.Notification());
}

void ConnectionTask::LogEvent(const TaskEvent& event)
{
    if (const auto* failure = std::get_if<TaskNote::Failure>(&event.Notification()))
        LogPrintf("CKwTask: event %d/%d", static_cast<int>(kTaskErrorKind), static_cast<int>(failure->errorClass));
    LogPrintf("CKwTask: event %d/%d", static_cast<int>(event.Identifier()), event.LogArgument());
}

void ConnectionTask::Act(const TaskNote::StepCount& note)
{
    stepIndex = 0;
    stepCount = static_cast<uint32_t>(note.count);
}

void ConnectionTask::Act(const TaskNote::Step& note)
{
    const wxString text = StepText(note.step);
    wxCriticalSectionLocker hold(channel->lock);
    if (splash == nullptr || text.empty())
        return;
    splash->SetMainText(text);
    ++stepIndex;
    LogPrintfWide("%u/%u: %s", stepIndex, stepCount, text);
}

void ConnectionTask::Act(const TaskNote::CloseSplash&)
{
    CloseSplash();
}

void ConnectionTask::Act(const TaskNote::Failure& note)
{
    // Cancelling is never an error: what the run reports once the user cancelled is not shown.
    if (IsCancelled()) {
        LogPrintf("cancelled: error not shown");
        failureClass.reset();
        return;
    }
    failureClass = note.errorClass;
    if (note.errorClass == ErrorClass::Server && runMode == RunMode::Connect && !proxyRetry) {
        // Before any configuration exists a connection error becomes part of the failure
        // message at the end of the run.
        if (!results.StartInitialBrowser()) {
            lastError = note.text;
            return;
        }
    }
    if (note.text.empty())
        return;
    WithSplashHidden<bool>([&] {
        windows.ShowError(note.text);
        return true;
    });
}

void ConnectionTask::Act(const TaskNote::ProxyCredentials& note)
{
    LogPrintf("Proxy authentication required");
    if (IsCancelled())
        return;
    const wxString& refusal = note.text;
    if (!refusal.empty()) {
        ++proxyRefusals;
        LogPrintf("the proxy refused the credentials (%d in a row)", proxyRefusals);
    }
    if (proxyRefusals >= kMaxProxyRefusals) {
        proxyRefusals = 0;
        windows.ShowError(wxString::Format(_("The proxy refused the user name and password %d times in a row."),
                                           kMaxProxyRefusals));
        return;
    }
    if (windows.AskProxyCredentials(parameters.proxy, refusal))
        proxyRetry = true;
    else
        proxyRefusals = 0;
}

void ConnectionTask::Act(const TaskNote::OpenUrl& note)
{
    results.OpenUrl(note.url, note.session, note.target);
}

void ConnectionTask::Act(const TaskNote::OpenBrowser&)
{
    results.OpenBrowser();
}

void ConnectionTask::Act(const TaskNote::RunEnd&)
{
    CloseSplash();
    ReleaseWorker();
    if (runMode == RunMode::Connect) {
        results.ConnectionRunEnded(parameters);
        EndConnectionRun();
    }
    else {
        runMode = RunMode::Idle;
        proxyRetry = false;
        proxyRefusals = 0;
    }
}

void ConnectionTask::EndConnectionRun()
{
    if (proxyRetry) {
        proxyRetry = false;
        if (!StartConnect(wxString(), wxString()))
            runMode = RunMode::Idle;
        return;
    }
    proxyRefusals = 0;
    if (!failureClass && results.StartInitialBrowser()) {
        connectedOnce = true;
        offline = false;
    } else if (results.StartInitialBrowser() || ConnectionFailed()) {
        // Connected, or working offline with the backup configuration.
        connectedOnce = true;
    } else if (!autoConnect && StartWithDialog(failureClass != ErrorClass::Authentication)) {
        if (worker != nullptr)
            return;  // the dialog was shown again and a new run has begun
    } else {
        results.ReallyQuit();
    }
    runMode = RunMode::Idle;
    proxyRetry = false;
}

void ConnectionTask::Act(const TaskNote::Progress& note)
{
    wxCriticalSectionLocker hold(channel->lock);
    if (splash == nullptr)
        return;
    if (note.percent == kHideProgress)
        splash->HideGauge();
    else
        splash->SetProgress(note.percent, 100);
}

void ConnectionTask::Act(const TaskNote::Detail& note)
{
    wxCriticalSectionLocker hold(channel->lock);
    if (splash != nullptr)
        splash->SetDetail(note.text);
}

void ConnectionTask::Act(const TaskNote::OpenFailed& note)
{
    results.ReportOpenFailure(note.message, displayErrors, note.target);
}

void ConnectionTask::Act(const TaskNote::OpenCancelled& note)
{
    results.ReportOpenFailure(_("Installation of the required components was cancelled by the user"), displayErrors,
                           note.target);
}

bool ConnectionTask::ReviewCertificate(TlsChannel& connection)
{
    return WithSplashHidden<bool>([&] { return windows.ReviewCertificate(connection); });
}

wxString ConnectionTask::AnswerChallenge(const wxString& challenge)
{
    return WithSplashHidden<wxString>([&] { return windows.AnswerChallenge(challenge); });
}

bool ConnectionTask::ConnectionFailed()
{
    // Only a server that cannot be reached offers the backup configuration.
    if (failureClass != ErrorClass::Server)
        return false;
    wxString message = _("Connection to the Corvane server could not be established.");
    if (!lastError.empty()) {
        message << "\n\n\"" << lastError << "\"";
        lastError.clear();
    }
    message << "\n\n\n";
    const wxString backup = results.BackupConfigurationPath();
    const wxString refusal = backup.empty() ? wxString() : results.BackupRefusal(backup);
    if (backup.empty() || !refusal.empty()) {
        message << (refusal.empty() ? _("Please check connectivity with the server.") : refusal);
        windows.ShowWarning(message);
        return false;
    }
    const wxDateTime retrieved = wxFileName(backup).GetModificationTime();
    const wxString when = retrieved.IsValid() ? retrieved.Format("%x %X") : wxString();
    message << wxString::Format(_("The previous %s configuration was last retrieved from server on %s.\n\n"
                                  "Do you want to abort connecting and use that configuration?"),
                                kProductName, when);
    if (!windows.OfferBackup(message))
        return false;
    return LoadBackupConfiguration();
}

bool ConnectionTask::LoadBackupConfiguration()
{
    const wxString path = results.BackupConfigurationPath();
    if (path.empty()) {
        windows.ShowError(_("Unable to find previous configuration for offline mode."));
        return false;
    }
    if (const wxString refusal = results.BackupRefusal(path); !refusal.empty()) {
        LogPrintfWide("backup configuration %s is too old for an offline start", path);
        windows.ShowError(refusal);
        return false;
    }
    LogPrintfWide("Loading backup configuration from %s", path);
    wxString message;
    switch (results.InstallBackupConfiguration(path, message)) {
    case BackupInstall::NotConfigured:
        windows.ShowError(_("Unable to load previous configuration."));
        return false;
    case BackupInstall::DirectoriesFailed:
        windows.ShowError(message);
        return false;
    case BackupInstall::Installed:
        break;
    }
    connectedOnce = true;
    offline = true;
    return results.StartInitialBrowser();
}

void ConnectionTask::OfferToConnect(const wxString& url)
{
    LogPrintfWide("offline: the packages for %s are not installed", url);
    const wxString what = url.empty() ? _("this page") : url;
    const wxString message =
        wxString::Format(_("The agent is offline: it works with the saved configuration, and the components needed "
                           "for %s are not installed yet.\n\nDo you want to connect to the server now?"),
                         what);
    if (worker == nullptr && windows.OfferToConnect(message))
        ConnectFromOffline();
}

// With the parameters of an earlier run the agent connects at once; after an offline start it
// has none, and the connection dialog asks for them.
void ConnectionTask::ConnectFromOffline()
{
    if (parameters.auth != AuthMethod::None) {
        (void)StartConnect(wxString(), wxString());
        return;
    }
    results.Options().offline = false;
    if (!Start())
        LogPrintf("offline: not connecting");
}

void ConnectionTask::OpenSplash()
{
    ProgressView* created = windows.CreateProgressView();
    if (created == nullptr)
        return;
    // Before the agent ever had a configuration, aborting a run it started on its own ends it.
    created->SetAbortQuits(runMode == RunMode::Connect && autoConnect && !connectedOnce);
    created->SetCloseHandler([this, created] { return OnSplashClosed(created); });
    wxCriticalSectionLocker hold(channel->lock);
    splash = created;
}

void ConnectionTask::CloseSplash()
{
    ProgressView* closing = nullptr;
    {
        wxCriticalSectionLocker hold(channel->lock);
        closing = splash;
        splash = nullptr;
    }
    if (closing != nullptr)
        closing->Dismiss();
}

template <typename Result>
Result ConnectionTask::WithSplashHidden(const std::function<Result()>& modal)
{
    HideSplash();
    Result result = modal();
    ShowSplashAgain();
    return result;
}

void ConnectionTask::HideSplash()
{
    wxCriticalSectionLocker hold(channel->lock);
    ++promptsUp;
    if (splash != nullptr)
        splash->SetShown(false);
}

// Once the last prompt has gone the run's progress view comes back, whatever it looked like
// when the prompt came: one the window system had not put on screen yet counted as not shown
// and stayed away for the rest of the run.
void ConnectionTask::ShowSplashAgain()
{
    wxCriticalSectionLocker hold(channel->lock);
    if (promptsUp > 0)
        --promptsUp;
    if (promptsUp == 0 && splash != nullptr)
        splash->SetShown(true);
}

// The window system closing the progress view ends it like the task would; the run goes on
// without it. A view that is no longer the run's closes by itself.
bool ConnectionTask::OnSplashClosed(ProgressView* closing)
{
    if (closing != GetSplash())
        return false;
    CloseSplash();
    return true;
}
