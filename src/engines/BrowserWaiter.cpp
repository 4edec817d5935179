// SPDX-License-Identifier: MIT
#include "engines/BrowserWaiter.h"

#include "engines/BrowserInstance.h"
#include "engines/IpcAsyncRequest.h"

#include <wx/intl.h>

BrowserWaiter::BrowserWaiter(BrowserInstance& browser, std::chrono::milliseconds interval, Done ended)
    : instance(browser), pingInterval(interval), whenEnded(std::move(ended))
{
    timer.Bind(wxEVT_TIMER, &BrowserWaiter::OnTimer, this);
    // The first "Ping" goes out only from OnTimer, one interval after construction.
    timer.StartOnce(static_cast<int>(pingInterval.count()));
}

BrowserWaiter::~BrowserWaiter()
{
    timer.Stop();
}

// Every step runs from the timer: an answer only records itself, so the request that carried it
// is never destroyed from inside its own callback.
void BrowserWaiter::OnTimer(wxTimerEvent&)
{
    if (finished)
        return;
    if (answerArrived) {
        answerArrived = false;
        // The finished request is destroyed here from the timer, not from inside its own callback.
        ping.reset();
        if (answered) {
            Finish(BrowserWait::kAnswered, wxString());
            return;
        }
        if (instance.HasEnded()) {
            instance.ForgetEndedProcess();
            Finish(BrowserWait::kGone, _("The browser ended before it could be reached."));
            return;
        }
        // Both limits apply. At 50 ms per interval, 600 attempts take about 30 s, but pings that
        // each last their full deadline reach kLongestWait first.
        if (attempts >= kPingAttempts || std::chrono::steady_clock::now() - started >= kLongestWait) {
            Finish(BrowserWait::kGaveUp, _("Could not communicate with browser. Did it fail to start?"));
            return;
        }
        timer.StartOnce(static_cast<int>(pingInterval.count()));
        return;
    }
    // When a ping is still pending, a timer tick sends nothing new.
    if (ping == nullptr)
        SendPing();
}

void BrowserWaiter::SendPing()
{
    ++attempts;
    ping = instance.SendIpcCommandAsync("Ping", wxString(), [this](bool yes) { PingAnswered(yes); });
    // A null request means the program does not run. This counts as a "no", so the next tick
    // checks whether the program has ended.
    if (ping == nullptr)
        PingAnswered(false);
}

void BrowserWaiter::PingAnswered(bool yes)
{
    answered = yes;
    answerArrived = true;
    // The answer is handled about 1 ms later from the event loop, once the request's callback has
    // returned.
    timer.StartOnce(1);
}

void BrowserWaiter::Finish(BrowserWait outcome, const wxString& error)
{
    finished = true;
    timer.Stop();
    // `finished` is set and the timer stopped first, so later ticks do nothing. The callback is
    // moved out, so it runs at most once.
    Done ended = std::move(whenEnded);
    ended(outcome, error);
}
