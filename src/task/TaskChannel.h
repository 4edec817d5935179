// SPDX-License-Identifier: MIT
// The worker's way to its task, shared by both. Its lock is the task's lock: it guards the
// progress view, the count of posted texts and the task's very existence, so that a worker
// still running when the task goes away (the agent quitting in the middle of a run) posts into
// the void instead of into a destroyed handler.
#pragma once

#include "task/GuiRequestEvent.h"
#include "task/TaskEvents.h"

#include <wx/thread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

class ConnectionTask;
class UserPrompts;

class TaskChannel : public GuiRequestPoster {
public:
    explicit TaskChannel(ConnectionTask& owner) : task(&owner) {}

    // GUI thread, from the task's destructor.
    void Detach();
    // GUI thread: a worker starts; and waits up to `limit` for the worker to be done. True when
    // none runs any more.
    void WorkerStarting();
    [[nodiscard]] bool WaitForWorker(std::chrono::milliseconds limit);

    // Worker thread.
    void Post(TaskNotification notification);
    [[nodiscard]] bool PostGuiRequest(const GuiRequestEvent& event) override;
    bool IsCancelled();
    // The worker's very last step; after it the worker touches nothing of the agent's.
    void WorkerDone();
    // Who answers the run's questions: the task, which performs the requests posted to it; null
    // once it is gone.
    UserPrompts* Prompts();

    wxCriticalSection lock;

private:
    ConnectionTask* task;
    // Texts posted so far; a text's number is its place in this count.
    int textsPosted = 0;
    std::mutex workerMutex;
    std::condition_variable workerEnded;
    bool workerRunning = false;
};
