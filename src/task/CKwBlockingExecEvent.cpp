// SPDX-License-Identifier: MIT
#include "task/CKwBlockingExecEvent.h"

#include <condition_variable>
#include <mutex>

// The answer is written before `finished` is set under `mutex`, and the worker reads it only
// after seeing `finished` under the same mutex; the flag also makes a wake-up that comes
// before the worker waits, or a spurious one, harmless.
struct CKwBlockingExecEvent::WaitState {
    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false;
};

CKwBlockingExecEvent::CKwBlockingExecEvent() : wait(std::make_shared<WaitState>()) {}

CKwBlockingExecEvent::CKwBlockingExecEvent(const CKwBlockingExecEvent& other)
    : CKwExecEvent(other), wait(other.wait), isCopy(true)
{
}

CKwBlockingExecEvent::~CKwBlockingExecEvent()
{
    if (isCopy)
        Finish();
}

void CKwBlockingExecEvent::PostAndWait(ExecEventPoster& poster)
{
    if (!poster.PostExecEvent(*this))
        return;
    std::unique_lock<std::mutex> lock(wait->mutex);
    wait->condition.wait(lock, [this] { return wait->finished; });
}

void CKwBlockingExecEvent::Execute()
{
    Perform();
    Finish();
}

void CKwBlockingExecEvent::Finish()
{
    std::lock_guard<std::mutex> lock(wait->mutex);
    if (wait->finished)
        return;
    wait->finished = true;
    wait->condition.notify_all();
}
