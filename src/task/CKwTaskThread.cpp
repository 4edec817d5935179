// SPDX-License-Identifier: MIT
#include "task/CKwTaskThread.h"

#include <wx/intl.h>

namespace {

// Runs one task on a detached thread. Entry picks the connection path or the open path from the
// run mode and drives the task sequence, which reports back through the Set methods. Each report
// becomes a task event posted through the shared channel. OnExit posts kTaskEnd, which the GUI
// thread handles by ending the run.
constexpr int kConnectionSteps = 10;
constexpr int kOpenSteps = 8;
constexpr int kExtractOnlySteps = 2;
// A proxy adds the step of connecting to it.
constexpr int kProxySteps = 1;

}  // namespace

CKwTaskThread::CKwTaskThread(std::shared_ptr<TaskChannel> channel, std::unique_ptr<TaskSequence> sequence,
                             const RunParameters& run)
    : wxThread(wxTHREAD_DETACHED), channel(std::move(channel)), sequence(std::move(sequence)), run(run)
{
}

void CKwTaskThread::SetStepCount(int count) { channel->PostTaskEvent(kTaskStepCount, count); }

void CKwTaskThread::SetStep(int step)
{
    currentStep = step;
    channel->PostTaskEvent(kTaskStep, step);
}

void CKwTaskThread::SetErrorKind(int kind) { channel->PostTaskEvent(kTaskErrorKind, kind); }

void CKwTaskThread::SetErrorMessage(const wxString& text) { channel->PostTaskEvent(kTaskErrorMessage, text); }

void CKwTaskThread::RequestProxyCredentials(const wxString& text)
{
    // The close is posted first, so the GUI thread handles it before the credentials request.
    channel->PostTaskEvent(kTaskCloseSplash, 0);
    channel->PostTaskEvent(kTaskProxyCredentials, text);
}

void CKwTaskThread::SetProgress(int percent) { channel->PostTaskEvent(kTaskProgress, percent); }

void CKwTaskThread::SetDetail(const wxString& text) { channel->PostTaskEvent(kTaskDetail, text); }

bool CKwTaskThread::IsCancelled() { return channel->IsCancelled(); }

wxThread::ExitCode CKwTaskThread::Entry()
{
    if (run.mode == kRunConnect)
        RunConnection();
    else
        RunOpen();
    // The sequence and everything it holds of the connection end with the run.
    sequence.reset();
    return nullptr;
}

void CKwTaskThread::RunConnection()
{
    // Example: ten steps, or eleven when a proxy is in use.
    SetStepCount(kConnectionSteps + (sequence->ProxyInUse() ? kProxySteps : 0));
    sequence->GetConfig(*this, run.url, run.session);
}

void CKwTaskThread::RunOpen()
{
    const bool extractOnly = run.mode == kRunExtractOnly;
    // The proxy step is added only to a full open. Extract-only counts 2 steps; an open counts 8,
    // or 9 with a proxy.
    SetStepCount(extractOnly ? kExtractOnlySteps : kOpenSteps + (sequence->ProxyInUse() ? kProxySteps : 0));
    wxString error;
    if (sequence->PrepareForUrl(*this, run.url, run.session, extractOnly, run.openBrowser, error)) {
        // Success either opens the browser or hands url, session and target, joined with
        // kRecordSeparator, to CKwTask::OpenUrl, which splits them apart.
        if (run.openBrowser)
            channel->PostTaskEvent(kTaskOpenBrowser, 0);
        else
            channel->PostTaskEvent(kTaskOpenUrl, run.url + kRecordSeparator + run.session + kRecordSeparator + run.target);
    } else if (IsCancelled()) {
        channel->PostTaskEvent(kTaskOpenCancelled, run.target);
    } else {
        if (error.empty())
            error = _("Unable to get the required packages");
        // The message and target are joined with the separator; an empty error gets a default
        // message first.
        channel->PostTaskEvent(kTaskOpenFailed, error + kRecordSeparator + run.target);
    }
}

void CKwTaskThread::OnExit()
{
    // Posted once Entry returns, whichever path it took, so the GUI side learns that the run is
    // over.
    channel->PostTaskEvent(kTaskEnd, 0);
}
