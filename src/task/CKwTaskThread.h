// SPDX-License-Identifier: MIT
// The worker side of a run: a detached thread that runs one sequence and reports to the task
// through events. It deletes itself when the run is over.
#pragma once

#include "net/IConnectionTask.h"
#include "task/TaskChannel.h"
#include "task/TaskEvents.h"
#include "task/TaskSequence.h"

#include <wx/thread.h>

#include <memory>

class CKwTaskThread : public wxThread, public IConnectionTask {
public:
    struct RunParameters {
        TaskRunMode mode = kRunConnect;
        wxString url;
        wxString session;
        wxString target;  // the peer that asked for an open run
        bool openBrowser = false;
    };

    CKwTaskThread(std::shared_ptr<TaskChannel> channel, std::unique_ptr<TaskSequence> sequence, const RunParameters& run);

    // Reports to the task; each posts one event.
    void SetStepCount(int count);
    void SetStep(int step) override;
    void SetErrorKind(int kind) override;
    void SetErrorMessage(const wxString& text) override;
    void RequestProxyCredentials(const wxString& text) override;
    void SetProgress(int percent);
    void SetDetail(const wxString& text);

    // True once the user asked to abort the run; sequences poll it at least once a second.
    bool IsCancelled() override;
    // Where the blocking requests of this run go.
    ExecEventPoster& RequestPoster() { return *channel; }
    int CurrentStep() const { return currentStep; }

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    void RunConnection();
    void RunOpen();

    std::shared_ptr<TaskChannel> channel;
    std::unique_ptr<TaskSequence> sequence;
    const RunParameters run;
    int currentStep = -1;
};
