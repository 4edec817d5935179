// SPDX-License-Identifier: MIT
// What a connection needs from the task that runs it: whether the user asked to stop, and
// where its progress and failures go (the task shows them to the user). The worker thread of
// the connection task implements it.
#pragma once

#include <wx/string.h>

class IConnectionTask {
public:
    virtual ~IConnectionTask() = default;
    // Polled at least once a second by every wait.
    virtual bool IsCancelled() = 0;
    // The error class (1 local, 2 server unreachable or lost, 3 protocol, 4 authentication),
    // then the message.
    virtual void SetErrorKind(int kind) = 0;
    virtual void SetErrorMessage(const wxString& text) = 0;
    virtual void SetStep(int step) = 0;
    // The proxy wants credentials: the run ends and the task asks the user for them.
    virtual void RequestProxyCredentials(const wxString& text) = 0;
};
