// SPDX-License-Identifier: MIT
// A request the worker thread makes of the GUI thread and waits for. The worker's instance and
// the queued copy share one wait state; whichever of them dies last releases it, on whichever
// thread that happens.
#pragma once

#include "task/GuiRequestEvent.h"

#include <memory>

class BlockingGuiRequest : public GuiRequestEvent {
public:
    BlockingGuiRequest();
    BlockingGuiRequest(const BlockingGuiRequest& other);
    BlockingGuiRequest& operator=(const BlockingGuiRequest&) = delete;
    ~BlockingGuiRequest() override;

    // Worker thread: queues a copy through `poster` and returns once the GUI thread has
    // performed it. There is no time-out. A copy that is discarded without being performed
    // (its handler went away) releases the worker too, leaving the answer at its default.
    void PostAndWait(GuiRequestPoster& poster);

    // GUI thread: performs the request, then releases the waiting worker.
    void Execute() final;

protected:
    // The request's own work; writes its answer where the worker will read it.
    virtual void Perform() = 0;

private:
    struct WaitState;
    void Finish();

    std::shared_ptr<WaitState> wait;
    bool isCopy = false;
};
