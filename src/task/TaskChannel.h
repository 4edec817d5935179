// SPDX-License-Identifier: MIT
// The worker's way to its task, shared by both. Its lock is the task's lock: it guards the
// progress view, the count of posted texts and the task's very existence, so that a worker
// still running when the task goes away (the agent quitting in the middle of a run) posts into
// the void instead of into a destroyed handler.
#pragma once

#include "task/GuiRequestEvent.h"
#include "task/TaskEvents.h"

#include <wx/thread.h>

class ConnectionTask;
class UserPrompts;

class TaskChannel : public GuiRequestPoster {
public:
    explicit TaskChannel(ConnectionTask& task) : task(&task) {}

    // GUI thread, from the task's destructor.
    void Detach();

    // Worker thread.
    void Post(TaskNotification notification);
    [[nodiscard]] bool PostGuiRequest(const GuiRequestEvent& event) override;
    bool IsCancelled();
    // Who answers the run's questions: the task, which performs the requests posted to it; null
    // once it is gone.
    UserPrompts* Prompts();

    wxCriticalSection lock;

private:
    ConnectionTask* task;
    // Texts posted so far; a text's number is its place in this count.
    int textsPosted = 0;
};
