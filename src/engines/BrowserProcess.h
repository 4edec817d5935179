// SPDX-License-Identifier: MIT
// Watches one started browser or engine program, logs its end and tells its instance.
#pragma once

#include "platform/child_watch.h"

class BrowserInstance;

class BrowserProcess {
public:
    // Watches the started child `pid` for `owner`, which owns this object.
    BrowserProcess(BrowserInstance* owner, long pid);
    // A child that outlives this object is still reaped and its end still logged.
    ~BrowserProcess();
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    long Pid() const { return watch.Pid(); }
    // The end has been reported and the report is over: the object can go.
    bool IsDone() const { return watch.HasEnded() && !reporting; }
    // The instance no longer counts this program; its end is only logged.
    void Detach() { instance = nullptr; }

private:
    void Ended(long pid, int exitCode);

    BrowserInstance* instance;
    // While the instance hears of the end, whatever it does must leave this object in place.
    bool reporting = false;
    ChildWatch watch;
};
