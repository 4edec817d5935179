// SPDX-License-Identifier: MIT
#include "task/CKwTask.h"

#include "app/AgentOptions.h"
#include "app/Log.h"
#include "task/CKwSplashScreen.h"
#include "task/CKwTaskThread.h"
#include "task/TaskHost.h"
#include "task/TaskSteps.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/tokenzr.h>

namespace {

// Runs the GUI-thread side of a connection task. StartRun builds a worker thread from the sequence
// factory and opens the splash. The worker then posts command events: the id picks an action in
// Act, and the argument is either a number or an index into the texts the channel stored. Events
// that arrive while another is being handled wait in a queue and run afterwards in order. The
// splash pointer is shared with the worker, so it is changed under the channel's lock, and EndRun
// decides what follows a finished run.
constexpr char kProductName[] = "Corvane";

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

int ShowBox(const wxString& text, long style)
{
    // The box has no parent, is titled with the product name and stays on top. The result is the
    // id of the button pressed, such as wxID_YES.
    wxMessageDialog box(nullptr, text, kProductName, style | wxSTAY_ON_TOP);
    return box.ShowModal();
}

}  // namespace

wxBEGIN_EVENT_TABLE(CKwTask, wxEvtHandler)
    EVT_MENU(wxID_ANY, CKwTask::OnTaskEvent)
    EVT_KW_EXEC(CKwTask::OnExecEvent)
wxEND_EVENT_TABLE()

CKwTask::CKwTask(TaskHost& host) : host(host), channel(std::make_shared<TaskChannel>(*this)) {}

CKwTask::~CKwTask()
{
    // The channel is detached first, so a worker still running has nowhere left to post to this
    // object.
    Shutdown();
}

void CKwTask::Shutdown()
{
    channel->Detach();
    CloseSplash();
}

bool CKwTask::Start()
{
    std::unique_ptr<ConnectionStartDialog> dialog = host.CreateConnectionDialog();
    if (!dialog) {
        LogPrintf("no connection dialog: not connecting");
        // Without a dialog the start counts as a success, though no run begins.
        return true;
    }
    if (!dialog->ApplyOptions(host.Options()))
        return false;
    // In offline mode no connection is tried: the backup configuration is installed at once, and
    // its result is the start's result.
    if (host.Options().offline)
        return LoadBackupConfiguration();
    // The flag is kept for EndConnectionRun, which does not show the dialog again after a failed
    // automatic connection.
    autoConnect = dialog->TryAutoConnect();
    if (!autoConnect && dialog->ShowModal() != wxID_OK)
        return false;
    dialog.reset();
    return StartConnect(host.Options().openUrl, host.Options().open);
}

bool CKwTask::StartConnect(const wxString& url, const wxString& session)
{
    return StartRun(kRunConnect, url, session, wxString(), false);
}

bool CKwTask::StartOpen(const wxString& url, const wxString& session, const wxString& target, bool extractOnly,
                        int32_t delegate, bool openBrowser)
{
    if (!StartRun(extractOnly ? kRunExtractOnly : kRunOpen, url, session, target, openBrowser))
        return false;
    // The delegation value is recorded only after the run has started, so a refused start leaves
    // the previous value in place.
    delegateErrors = delegate;
    return true;
}

bool CKwTask::StartRun(TaskRunMode mode, const wxString& url, const wxString& session, const wxString& target,
                       bool openBrowser)
{
    // Only one run may go at a time: worker is set below and cleared when the kTaskEnd event is
    // handled.
    if (worker != nullptr) {
        LogPrintf("CKwTask: a run is in progress, start refused");
        return false;
    }
    if (!sequenceFactory) {
        LogPrintf("CKwTask: no connection sequence available");
        return false;
    }
    // The thread holds the shared channel rather than this task, so the channel stays alive if the
    // thread outlives the task.
    auto* thread = new CKwTaskThread(channel, sequenceFactory(), {mode, url, session, target, openBrowser});
    if (thread->Create() != wxTHREAD_NO_ERROR) {
        LogPrintf("CKwTask: cannot create the worker thread");
        // Only a thread that was never created is deleted here. A running detached thread deletes
        // itself, so the task uses worker as a marker and never deletes it.
        delete thread;
        return false;
    }
    worker = thread;
    runMode = mode;
    // worker, runMode and the splash are set before Run and undone if Run fails, so a failed start
    // leaves the task idle with no splash.
    OpenSplash();
    if (thread->Run() != wxTHREAD_NO_ERROR) {
        LogPrintf("CKwTask: cannot start the worker thread");
        worker = nullptr;
        runMode = kRunIdle;
        CloseSplash();
        return false;
    }
    return true;
}

bool CKwTask::IsCancelled() const
{
    return channel->IsCancelled();
}

bool CKwTask::IsCancelledLocked() const
{
    // Cancelling means the user aborted on the splash; with no splash there is nothing to cancel.
    return splash != nullptr && splash->IsAborted();
}

CKwSplashScreen* CKwTask::GetSplash() const
{
    wxCriticalSectionLocker hold(channel->lock);
    return splash;
}

int CKwTask::AddTextLocked(const wxString& text)
{
    texts.push_back(text);
    // The index is the text's position. Texts are only ever appended, never removed, so an index
    // stays valid for the task's life.
    return static_cast<int>(texts.size() - 1);
}

wxString CKwTask::TextAt(int index) const
{
    wxCriticalSectionLocker hold(channel->lock);
    // An unknown or negative index yields an empty string rather than failing.
    if (index < 0 || static_cast<size_t>(index) >= texts.size())
        return wxString();
    return texts[index];
}

void CKwTask::OnExecEvent(CKwExecEvent& event)
{
    event.Execute();
}

void CKwTask::OnTaskEvent(wxCommandEvent& event)
{
    // A dialog shown by the running handler can deliver this event through its nested loop. The
    // event is cloned and queued so that handlers never interleave.
    if (taskBusy) {
        deferred.push_back(std::unique_ptr<wxCommandEvent>(static_cast<wxCommandEvent*>(event.Clone())));
        return;
    }
    Handle(event);
    // The outermost call drains the queue in arrival order after its own event, and that includes
    // events queued while the deferred ones run.
    while (!deferred.empty()) {
        const std::unique_ptr<wxCommandEvent> next = std::move(deferred.front());
        deferred.pop_front();
        Handle(*next);
    }
}

void CKwTask::Handle(const wxCommandEvent& event)
{
    const BusyScope busy;
    LogPrintf("CKwTask: event %d/%d", event.GetId(), event.GetInt());
    Act(event.GetId(), event.GetInt());
}

void CKwTask::Act(int id, int argument)
{
    switch (id) {
    case kTaskStepCount:
        stepIndex = 0;
        // A new count restarts the step numbering used in the log.
        stepCount = static_cast<uint32_t>(argument);
        break;
    case kTaskStep: ShowStep(argument); break;
    case kTaskCloseSplash: CloseSplash(); break;
    case kTaskErrorKind: errorKind = argument; break;
    case kTaskErrorMessage: ShowErrorMessage(argument); break;
    case kTaskProxyCredentials: AskProxyCredentials(); break;
    case kTaskOpenUrl: OpenUrl(argument); break;
    case kTaskOpenBrowser: host.OpenBrowser(); break;
    case kTaskEnd: EndRun(); break;
    case kTaskProgress: ShowProgress(argument); break;
    case kTaskDetail: ShowDetail(argument); break;
    case kTaskOpenFailed: ReportOpenFailure(argument); break;
    case kTaskOpenCancelled: ReportOpenCancelled(argument); break;
    default: break;
    }
}

void CKwTask::ShowStep(int step)
{
    // A step with no text, or a splash already closed, changes neither the splash nor the counter.
    const wxString text = StepText(step);
    wxCriticalSectionLocker hold(channel->lock);
    if (splash == nullptr || text.empty())
        return;
    splash->SetMainText(text);
    ++stepIndex;
    // Example: with a count of 10, the third step shown logs as "3/10:" followed by its text.
    LogPrintf("%u/%u: %s", stepIndex, stepCount, static_cast<const char*>(text.utf8_str()));
}

void CKwTask::ShowErrorMessage(int textIndex)
{
    const wxString text = TextAt(textIndex);
    // The error kind used here is the one from the last kTaskErrorKind event, so that event must
    // come before the message.
    if (errorKind == kErrorConnection && runMode == kRunConnect && !proxyRetry) {
        // Before any configuration exists a connection error becomes part of the failure
        // message at the end of the run.
        if (!host.StartInitialBrowser()) {
            lastError = text;
            return;
        }
    }
    if (text.empty())
        return;
    // The splash is hidden while the error box is up and shown again afterwards; if it was closed
    // in the meantime, neither call does anything.
    SetSplashShown(false);
    host.ShowError(text);
    SetSplashShown(true);
}

void CKwTask::AskProxyCredentials()
{
    LogPrintf("Proxy authentication required");
    // A retry is arranged only when the user gave credentials; EndConnectionRun then starts a new
    // connection run.
    if (host.AskProxyCredentials())
        proxyRetry = true;
}

void CKwTask::OpenUrl(int textIndex)
{
    // The text holds url, session and target joined by kRecordSeparator. wxTOKEN_RET_EMPTY_ALL
    // keeps empty fields, so an empty session still leaves the target third, and any missing field
    // comes back empty.
    wxStringTokenizer fields(TextAt(textIndex), wxString(kRecordSeparator), wxTOKEN_RET_EMPTY_ALL);
    const wxString url = fields.GetNextToken();
    const wxString session = fields.GetNextToken();
    const wxString target = fields.GetNextToken();
    host.OpenUrl(url, session, target);
}

void CKwTask::EndRun()
{
    CloseSplash();
    // The worker deletes itself when it exits; clearing the pointer lets a new run start.
    worker = nullptr;
    if (runMode == kRunConnect)
        EndConnectionRun();
    else {
        runMode = kRunIdle;
        proxyRetry = false;
    }
}

void CKwTask::EndConnectionRun()
{
    if (proxyRetry) {
        proxyRetry = false;
        // The retry connects without the url and session of the first run. If it cannot start, the
        // task goes idle.
        if (!StartConnect(wxString(), wxString()))
            runMode = kRunIdle;
        return;
    }
    // A started initial browser ends the run at once. Failing that, ConnectionFailed reports the
    // error and may switch to the backup configuration.
    if (host.StartInitialBrowser() || ConnectionFailed()) {
        // Connected, or working offline with the backup configuration.
    } else if (!autoConnect && Start()) {
        if (worker != nullptr)
            return;  // the dialog was shown again and a new run has begun
    } else {
        host.ReallyQuit();
    }
    runMode = kRunIdle;
    proxyRetry = false;
}

void CKwTask::ShowProgress(int percent)
{
    wxCriticalSectionLocker hold(channel->lock);
    if (splash == nullptr)
        return;
    // kHideProgress removes the gauge; any other value is taken as a percentage of 100.
    if (percent == kHideProgress)
        splash->HideGauge();
    else
        splash->SetProgress(percent, 100);
}

void CKwTask::ShowDetail(int textIndex)
{
    const wxString text = TextAt(textIndex);
    wxCriticalSectionLocker hold(channel->lock);
    if (splash != nullptr)
        splash->SetDetail(text);
}

void CKwTask::ReportOpenFailure(int textIndex)
{
    const wxString text = TextAt(textIndex);
    // The text holds the message, then kRecordSeparator, then the target. With no separator, the
    // whole text is the message and the target is empty.
    host.ReportOpenFailure(text.BeforeFirst(kRecordSeparator), delegateErrors, text.AfterFirst(kRecordSeparator));
}

void CKwTask::ReportOpenCancelled(int textIndex)
{
    // A fixed message stands in for any error, and the event's text is used only as the target.
    host.ReportOpenFailure(_("Installation of the required components was cancelled by the user"), delegateErrors,
                           TextAt(textIndex));
}

bool CKwTask::ConnectionFailed()
{
    if (errorKind != kErrorConnection)
        return false;
    wxString message = _("Connection to the Corvane server could not be established.");
    // The error kept by ShowErrorMessage is quoted once and then cleared, so a later failure does
    // not repeat it.
    if (!lastError.empty()) {
        message << "\n\n\"" << lastError << "\"";
        lastError.clear();
    }
    message << "\n\n\n";
    const wxString backup = host.BackupConfigurationPath();
    // Without a backup the user is only warned, and the failure stands.
    if (backup.empty()) {
        message << _("Please check connectivity with the server.");
        ShowBox(message, wxOK | wxICON_WARNING);
        return false;
    }
    const wxDateTime retrieved = wxFileName(backup).GetModificationTime();
    // An invalid modification time leaves the date empty in the message; otherwise it is shown as
    // the locale's date and time.
    const wxString when = retrieved.IsValid() ? retrieved.Format("%x %X") : wxString();
    message << wxString::Format(_("The previous %s configuration was last retrieved from server on %s.\n\n"
                                  "Do you want to abort connecting and use that configuration?"),
                                kProductName, when);
    if (ShowBox(message, wxYES_NO | wxICON_QUESTION) != wxID_YES)
        return false;
    // Only a Yes answer installs the backup. The result then says whether the initial browser
    // started.
    return LoadBackupConfiguration();
}

bool CKwTask::LoadBackupConfiguration()
{
    const wxString path = host.BackupConfigurationPath();
    if (path.empty()) {
        host.ShowError(_("Unable to find previous configuration for offline mode."));
        return false;
    }
    LogPrintf("Loading backup configuration from %s", static_cast<const char*>(path.utf8_str()));
    wxString message;
    switch (host.InstallBackupConfiguration(path, message)) {
    case BackupInstall::NotConfigured:
        host.ShowError(_("Unable to load previous configuration."));
        return false;
    case BackupInstall::DirectoriesFailed:
        host.ShowError(message);
        return false;
    case BackupInstall::Installed:
        break;
    }
    // Even with the backup installed, the result is whether the initial browser started.
    return host.StartInitialBrowser();
}

void CKwTask::OpenSplash()
{
    auto* created = new CKwSplashScreen();
    // The close handler is bound before the pointer is published under the lock.
    created->Bind(wxEVT_CLOSE_WINDOW, &CKwTask::OnSplashClose, this);
    wxCriticalSectionLocker hold(channel->lock);
    splash = created;
}

void CKwTask::CloseSplash()
{
    // The pointer is taken and cleared under the lock, and the window is destroyed outside it. The
    // worker therefore never reads a splash that is being destroyed, and the lock is not held
    // across toolkit calls.
    CKwSplashScreen* closing = nullptr;
    {
        wxCriticalSectionLocker hold(channel->lock);
        closing = splash;
        splash = nullptr;
    }
    // A second close, for instance from both kTaskCloseSplash and EndRun, does nothing.
    if (closing == nullptr)
        return;
    closing->Hide();
    closing->Destroy();
}

void CKwTask::SetSplashShown(bool shown)
{
    wxCriticalSectionLocker hold(channel->lock);
    if (splash != nullptr)
        splash->Show(shown);
}

// The window system closing the splash ends it like the task would; the run goes on without it.
void CKwTask::OnSplashClose(wxCloseEvent& event)
{
    // Only the splash the task still holds is closed through the task. A close for any other
    // window is skipped on to the default handling.
    if (event.GetEventObject() == GetSplash())
        CloseSplash();
    else
        event.Skip();
}
