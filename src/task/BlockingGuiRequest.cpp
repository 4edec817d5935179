// SPDX-License-Identifier: MIT
#include "task/BlockingGuiRequest.h"

#include <condition_variable>
#include <mutex>

// The answer is written before `finished` is set under `mutex`, and the worker reads it only
// after seeing `finished` under the same mutex; the flag also makes a wake-up that comes
// before the worker waits, or a spurious one, harmless.
struct BlockingGuiRequest::WaitState {
    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false;
};

BlockingGuiRequest::BlockingGuiRequest() : wait(std::make_shared<WaitState>()) {}

BlockingGuiRequest::BlockingGuiRequest(const BlockingGuiRequest& other)
    : GuiRequestEvent(other), wait(other.wait), isCopy(true)
{
}

BlockingGuiRequest::~BlockingGuiRequest()
{
    if (isCopy)
        Finish();
}

void BlockingGuiRequest::PostAndWait(GuiRequestPoster& poster)
{
    if (!poster.PostGuiRequest(*this))
        return;
    std::unique_lock<std::mutex> lock(wait->mutex);
    wait->condition.wait(lock, [this] { return wait->finished; });
}

void BlockingGuiRequest::Execute()
{
    Perform();
    Finish();
}

void BlockingGuiRequest::Finish()
{
    std::lock_guard<std::mutex> lock(wait->mutex);
    if (wait->finished)
        return;
    wait->finished = true;
    wait->condition.notify_all();
}
