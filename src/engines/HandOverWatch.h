// SPDX-License-Identifier: MIT
// A further URL handed to a program that does not speak the agent's channel, through a second
// start of its command: the program's own single-instance handling forwards the URL, and the
// second start ends. One that ends with a failure lost the URL; one still running after a few
// seconds became a program of its own, which shows the URL too.
#pragma once

#include <wx/event.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>

class BrowserInstance;

class HandOverWatch : public std::enable_shared_from_this<HandOverWatch> {
public:
    static constexpr std::chrono::milliseconds kWatchTime{5000};
    using Done = std::function<void(bool handedOver, int exitCode)>;

    // Watches the second start `pid` of `instance`'s program; `done` hears the outcome once.
    static std::shared_ptr<HandOverWatch> Start(BrowserInstance& instance, long pid, Done done);
    HandOverWatch(const HandOverWatch&) = delete;
    HandOverWatch& operator=(const HandOverWatch&) = delete;
    ~HandOverWatch();

    bool Finished() const { return finished; }

private:
    explicit HandOverWatch(Done done);
    void OnTimer(wxTimerEvent& event);
    void Finish(bool handedOver, int exitCode);

    Done whenDone;
    wxTimer timer;
    bool finished = false;
};
