// SPDX-License-Identifier: MIT
#include "task/TaskChannel.h"

#include "task/CKwTask.h"

void TaskChannel::Detach()
{
    wxCriticalSectionLocker hold(lock);
    task = nullptr;
}

void TaskChannel::PostTaskEvent(int id, int argument)
{
    wxCriticalSectionLocker hold(lock);
    if (task == nullptr)
        return;
    auto* event = new wxCommandEvent(wxEVT_MENU, id);
    event->SetInt(argument);
    task->QueueEvent(event);
}

void TaskChannel::PostTaskEvent(int id, const wxString& text)
{
    wxCriticalSectionLocker hold(lock);
    if (task == nullptr)
        return;
    auto* event = new wxCommandEvent(wxEVT_MENU, id);
    event->SetInt(task->AddTextLocked(text));
    task->QueueEvent(event);
}

bool TaskChannel::PostExecEvent(const CKwExecEvent& event)
{
    wxCriticalSectionLocker hold(lock);
    if (task == nullptr)
        return false;
    task->QueueEvent(event.Clone());
    return true;
}

bool TaskChannel::IsCancelled()
{
    wxCriticalSectionLocker hold(lock);
    // A task that is gone cannot take the run's results any more.
    return task == nullptr || task->IsCancelledLocked();
}
