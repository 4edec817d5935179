// SPDX-License-Identifier: MIT
#include "engines/HandOverWatch.h"

#include "engines/BrowserInstance.h"

std::shared_ptr<HandOverWatch> HandOverWatch::Start(BrowserInstance& instance, long pid, Done done)
{
    // The constructor is private, so the object is made with new; the callback holds only a weak
    // pointer, so a watch dropped before the program ends is never called.
    std::shared_ptr<HandOverWatch> watch(new HandOverWatch(std::move(done)));
    instance.WhenEnded(pid, [weak = std::weak_ptr<HandOverWatch>(watch)](int exitCode) {
        if (const std::shared_ptr<HandOverWatch> still = weak.lock())
            still->Finish(exitCode == 0, exitCode);
    });
    return watch;
}

HandOverWatch::HandOverWatch(Done done) : whenDone(std::move(done))
{
    timer.Bind(wxEVT_TIMER, &HandOverWatch::OnTimer, this);
    // If the second start is still running after kWatchTime (5000 ms), the timer reports it as
    // handed over.
    timer.StartOnce(static_cast<int>(kWatchTime.count()));
}

HandOverWatch::~HandOverWatch()
{
    timer.Stop();
}

void HandOverWatch::OnTimer(wxTimerEvent&)
{
    Finish(true, 0);
}

void HandOverWatch::Finish(bool handedOver, int exitCode)
{
    // Both the timer and the program's exit can arrive, and only the first of them is reported.
    if (finished)
        return;
    finished = true;
    timer.Stop();
    // The callback is moved out first, so it can run even if it ends up destroying this watch.
    const Done done = std::move(whenDone);
    done(handedOver, exitCode);
}
