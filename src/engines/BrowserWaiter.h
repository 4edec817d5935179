// SPDX-License-Identifier: MIT
// Waits for a freshly started browser without blocking anything: a "Ping" every interval until
// the browser answers, its program ends, or the attempts or the time run out. Every request that
// needs the browser meanwhile joins the same wait and hears its outcome, in arrival order.
#pragma once

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class BrowserInstance;
class IpcAsyncRequest;

enum class BrowserWait {
    kAnswered = 0,
    kGaveUp = 1,
    kGone = 2,  // the program ended while the agent waited for it
};

class BrowserWaiter {
public:
    using Done = std::function<void(BrowserWait outcome, const wxString& error)>;

    // Attempts, each after the interval, and the whole time a wait may take: a browser that
    // accepts connections but never answers makes every "Ping" last its full deadline.
    static constexpr int kPingAttempts = 600;
    static constexpr std::chrono::milliseconds kPingInterval{50};
    static constexpr std::chrono::milliseconds kLongestWait{30000};

    // `ended` is told the outcome once; it may destroy the waiter only after it has returned.
    BrowserWaiter(BrowserInstance& browser, std::chrono::milliseconds interval, Done ended);
    ~BrowserWaiter();
    BrowserWaiter(const BrowserWaiter&) = delete;
    BrowserWaiter& operator=(const BrowserWaiter&) = delete;

    bool Finished() const { return finished; }

private:
    void OnTimer(wxTimerEvent& event);
    void SendPing();
    void PingAnswered(bool yes);
    void Finish(BrowserWait outcome, const wxString& error);

    BrowserInstance& instance;
    std::chrono::milliseconds pingInterval;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    Done whenEnded;
    wxTimer timer;
    std::unique_ptr<IpcAsyncRequest> ping;
    int attempts = 0;
    bool answered = false;
    bool answerArrived = false;
    bool finished = false;
};
