// SPDX-License-Identifier: MIT
// Watching a started child from the GUI thread's event loop: the end is reported with the exit
// code once the child has been reaped, so no zombie is left behind.
#pragma once

#include <functional>
#include <memory>

class ChildReaping;

class ChildWatch {
public:
    // Called once, from the event loop, with the child's pid and exit code (the negated signal
    // number for a child ended by a signal). It must not destroy the watch that calls it.
    using EndHandler = std::function<void(long pid, int exitCode)>;

    ChildWatch(long pid, EndHandler onEnd);
    // A child that still runs is handed to a process-wide reaper, which collects it and calls the
    // last handler given: one that refers to the watch's owner has to be replaced first.
    ~ChildWatch();
    ChildWatch(const ChildWatch&) = delete;
    ChildWatch& operator=(const ChildWatch&) = delete;

    long Pid() const;
    // The end has been reported (and the child reaped).
    bool HasEnded() const;
    // From now on the end goes to `onEnd`.
    void ReportEndTo(EndHandler onEnd);

private:
    std::unique_ptr<ChildReaping> reaping;
};
