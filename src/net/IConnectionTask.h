// SPDX-License-Identifier: MIT
// What a connection needs from the task that runs it: whether the user asked to stop, and
// where its failures go (the task shows them to the user).
#pragma once

#include <wx/string.h>

class IConnectionTask {
public:
    virtual ~IConnectionTask() = default;
    // Polled at least once a second by every wait.
    virtual bool IsCancelled() = 0;
    // The error class (1 local, 2 server unreachable or lost, 3 protocol, 4 authentication)
    // and the message, in that order.
    virtual void ReportConnectionError(int errorClass, const wxString& message) = 0;
};
