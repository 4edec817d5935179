// SPDX-License-Identifier: MIT
// The worker side of a run: a joinable thread that runs one sequence and reports to the task
// through typed notifications. It is the run's context: the connection and the protocol reach
// the task and the user only through it. The task joins and deletes it once it has reported its
// end, so that no code of the thread still runs when the application goes.
#pragma once

#include "net/RunContext.h"
#include "settings/ConnectionParameters.h"
#include "task/TaskChannel.h"
#include "task/TaskEvents.h"
#include "task/TaskSequence.h"

#include <wx/thread.h>

#include <memory>
#include <optional>

class ConnectionWorker : public wxThread, public RunContext {
public:
    struct RunParameters {
        RunMode mode = RunMode::Connect;
        wxString url;
        wxString session;
        wxString target;  // the peer that asked for an open run
        bool openBrowser = false;
        wxString languageName;  // the agent's language when the run started
        ConnectionParameters connection;
    };

    ConnectionWorker(std::shared_ptr<TaskChannel> channel, std::unique_ptr<TaskSequence> sequence,
                     const RunParameters& run);

    // Reports to the task; each posts one notification.
    void SetStepCount(int count);
    void SetStep(RunStep step) override;
    void ReportFailure(ErrorClass errorClass, const wxString& text) override;
    void RequestProxyCredentials(const wxString& text) override;
    void SetProgress(int percent) override;
    void SetDetail(const wxString& text) override;

    // True once the user asked to abort the run; sequences poll it at least once a second.
    bool IsCancelled() override;
    // Both block until the GUI thread has the user's answer.
    bool AskCertificateDecision(TlsChannel& channel) override;
    wxString AskChallengeResponse(const wxString& challenge) override;
    wxString LanguageName() const override { return run.languageName; }

    // Where the blocking requests of this run go.
    GuiRequestPoster& RequestPoster() { return *channel; }
    std::optional<RunStep> CurrentStep() const { return currentStep; }

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    void RunConnection();
    void RunOpen();

    std::shared_ptr<TaskChannel> channel;
    std::unique_ptr<TaskSequence> sequence;
    const RunParameters run;
    std::optional<RunStep> currentStep;
};
