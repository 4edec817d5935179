// SPDX-License-Identifier: MIT
// The worker's way to its task, shared by both. Its lock is the task's lock: it guards the
// splash, the text arguments and the task's very existence, so that a worker still running
// when the task goes away (the agent quitting in the middle of a run) posts into the void
// instead of into a destroyed handler.
#pragma once

#include "task/CKwExecEvent.h"

#include <wx/string.h>
#include <wx/thread.h>

class CKwTask;

class TaskChannel : public ExecEventPoster {
public:
    explicit TaskChannel(CKwTask& task) : task(&task) {}

    // GUI thread, from the task's destructor.
    void Detach();

    // Worker thread.
    void PostTaskEvent(int id, int argument);
    void PostTaskEvent(int id, const wxString& text);
    [[nodiscard]] bool PostExecEvent(const CKwExecEvent& event) override;
    bool IsCancelled();

    wxCriticalSection lock;

private:
    CKwTask* task;
};
