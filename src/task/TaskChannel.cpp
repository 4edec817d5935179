// SPDX-License-Identifier: MIT
#include "task/TaskChannel.h"

#include "task/ConnectionTask.h"

// Post and PostGuiRequest test task under this same lock, so none reaches the task once Detach
// returns.
void TaskChannel::Detach()
{
    wxCriticalSectionLocker hold(lock);
    task = nullptr;
}

void TaskChannel::Post(TaskNotification notification)
{
    wxCriticalSectionLocker hold(lock);
    if (task == nullptr)
        return;
    // Text notifications take the running count after the post-increment, so Detail, Failure,
    // Detail get 0, 1, 2. Other notifications carry their NumberOf value.
    const int argument = CarriesText(notification) ? textsPosted++ : NumberOf(notification);
    // QueueEvent takes the heap event, and the task's queue delivers it later on the GUI thread.
    task->QueueEvent(new TaskEvent(std::move(notification), argument));
}

void TaskChannel::WorkerStarting()
{
    const std::lock_guard<std::mutex> hold(workerMutex);
    workerRunning = true;
}

bool TaskChannel::WaitForWorker(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> hold(workerMutex);
    // Returns false when the limit passes while a worker still runs, and true at once if none was
    // started.
    return workerEnded.wait_for(hold, limit, [this] { return !workerRunning; });
}

void TaskChannel::WorkerDone()
{
    const std::lock_guard<std::mutex> hold(workerMutex);
    workerRunning = false;
    workerEnded.notify_all();
}

bool TaskChannel::PostGuiRequest(const GuiRequestEvent& event)
{
    wxCriticalSectionLocker hold(lock);
    if (task == nullptr)
        return false;
    // The queue gets its own clone, while the caller's event stays with the caller.
    task->QueueEvent(event.Clone());
    return true;
}

bool TaskChannel::IsCancelled()
{
    wxCriticalSectionLocker hold(lock);
    // A task that is gone cannot take the run's results any more.
    return task == nullptr || task->IsCancelledLocked();
}

UserPrompts* TaskChannel::Prompts()
{
    wxCriticalSectionLocker hold(lock);
    // This is null once Detach has run.
    return task;
}
