// SPDX-License-Identifier: MIT
// The server-wide stop request. A signal handler may raise it; every wait of the server
// (accept loop, stalls, trickling) wakes up at once when it is raised.
#pragma once

#include <atomic>

namespace devserver {

class StopFlag {
public:
    StopFlag();
    ~StopFlag();
    StopFlag(const StopFlag&) = delete;
    StopFlag& operator=(const StopFlag&) = delete;

    // Async-signal-safe.
    void Request();
    bool Requested() const { return requested_.load(); }
    // Sleeps `milliseconds`; returns false when the stop was requested before or during it.
    [[nodiscard]] bool Sleep(int milliseconds) const;
    // Readable once the stop is requested, for poll().
    int WakeFd() const { return pipe_[0]; }

private:
    std::atomic<bool> requested_{false};
    int pipe_[2] = {-1, -1};
};

}  // namespace devserver
