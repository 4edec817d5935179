// SPDX-License-Identifier: MIT
#include "task/ConnectionWorker.h"

#include "base/Log.h"
#include "task/CertificateDecisionRequest.h"
#include "task/ChallengeAnswerRequest.h"

#include <wx/intl.h>

namespace {

// Steps announced for a connection run before any proxy step is added. The count is 10 without a
// proxy and 11 with one.
constexpr int kConnectionSteps = 10;
// Steps announced for an open run before any proxy step is added. The count is 8 without a proxy
// and 9 with one.
constexpr int kOpenSteps = 8;
// An extract-only run announces 2 steps even when a proxy is in use, because RunOpen adds
// kProxySteps only on the other branch.
constexpr int kExtractOnlySteps = 2;
// A proxy adds the step of connecting to it.
constexpr int kProxySteps = 1;

}  // namespace

// The thread is joinable so the task can join it after it ends. The worker shares the channel with
// the task and owns the sequence alone.
ConnectionWorker::ConnectionWorker(std::shared_ptr<TaskChannel> taskChannel, std::unique_ptr<TaskSequence> taskSequence,
                                   const RunParameters& parameters)
    : wxThread(wxTHREAD_JOINABLE), channel(std::move(taskChannel)), sequence(std::move(taskSequence)), run(parameters)
{
}

void ConnectionWorker::SetStepCount(int count) { channel->Post(TaskNote::StepCount{count}); }

// The step is recorded before it is posted, so CurrentStep still gives the last step even when a
// detached channel drops the post.
void ConnectionWorker::SetStep(RunStep step)
{
    currentStep = step;
    channel->Post(TaskNote::Step{step});
}


// The channel counts this as a text notification, so its log argument is a text number and not the
// error class.
void ConnectionWorker::ReportFailure(ErrorClass errorClass, const wxString& text)
{
    channel->Post(TaskNote::Failure{errorClass, text});
}

// The event queue keeps posting order, so the task handles CloseSplash before the credentials
// request.
void ConnectionWorker::RequestProxyCredentials(const wxString& text)
{
    channel->Post(TaskNote::CloseSplash{});
    channel->Post(TaskNote::ProxyCredentials{text});
}

void ConnectionWorker::SetProgress(int percent) { channel->Post(TaskNote::Progress{percent}); }

void ConnectionWorker::SetDetail(const wxString& text) { channel->Post(TaskNote::Detail{text}); }

// This also returns true once the task is gone.
bool ConnectionWorker::IsCancelled() { return channel->IsCancelled(); }

// The request holds pointers to these locals, so they must outlive PostAndWait. The decision
// starts false and is returned as the request left it.
bool ConnectionWorker::AskCertificateDecision(TlsChannel& connection)
{
    bool decision = false;
    CertificateDecisionRequest request(channel->Prompts(), &connection, &decision);
    request.PostAndWait(*channel);
    return decision;
}

// The answer starts empty and is returned as the request left it once PostAndWait returns.
wxString ConnectionWorker::AskChallengeResponse(const wxString& challenge)
{
    wxString answer;
    ChallengeAnswerRequest request(channel->Prompts(), &answer, challenge);
    request.PostAndWait(*channel);
    return answer;
}

// Only Connect goes to RunConnection. Every other mode, Idle included, goes to RunOpen.
wxThread::ExitCode ConnectionWorker::Entry()
{
    if (run.mode == RunMode::Connect)
        RunConnection();
    else
        RunOpen();
    // Cancellation is checked once the run has returned, only to log it.
    if (IsCancelled())
        LogPrintf("run cancelled by the user");
    // The sequence and everything it holds of the connection end with the run.
    sequence.reset();
    return nullptr;
}

void ConnectionWorker::RunConnection()
{
    // The count is posted before GetConfig, so the task knows the total before the first step
    // arrives. For example, a proxy gives 10 + 1 = 11.
    SetStepCount(kConnectionSteps + (run.connection.proxy.InUse() ? kProxySteps : 0));
    sequence->GetConfig(*this, run.connection, run.url, run.session);
}

void ConnectionWorker::RunOpen()
{
    const bool extractOnly = run.mode == RunMode::ExtractOnly;
    // The conditional binds as extractOnly ? 2 : (8 + proxy). Open with a proxy gives 9, and
    // ExtractOnly with a proxy gives 2.
    SetStepCount(extractOnly ? kExtractOnlySteps : kOpenSteps + (run.connection.proxy.InUse() ? kProxySteps : 0));
    wxString error;
    if (sequence->PrepareForUrl(*this, run.connection, run.url, run.session, extractOnly, run.openBrowser, error)) {
        if (run.openBrowser)
            channel->Post(TaskNote::OpenBrowser{});
        else
            channel->Post(TaskNote::OpenUrl{run.url, run.session, run.target});
    } else if (IsCancelled()) {
        // A failure while cancelled is reported as OpenCancelled, so the task gets no failure text
        // for a run the user stopped.
        channel->Post(TaskNote::OpenCancelled{run.target});
    } else {
        // The sequence may leave error empty, so a translated fallback message is put in its
        // place.
        if (error.empty())
            error = _("Unable to get the required packages");
        channel->Post(TaskNote::OpenFailed{error, run.target});
    }
}

// OnExit runs on the worker thread after Entry. RunEnd is posted before WorkerDone because the
// worker touches nothing of the agent's after WorkerDone.
void ConnectionWorker::OnExit()
{
    channel->Post(TaskNote::RunEnd{});
    channel->WorkerDone();
}
