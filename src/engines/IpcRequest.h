// SPDX-License-Identifier: MIT
// The sending side of the inter-process channel: one request on a connection of its own,
// answered yes or no. Nothing of the event loop runs while it waits, so no handler can start
// while a request is on its way.
#pragma once

#include "engines/IpcFrame.h"

#include <wx/string.h>

#include <chrono>

// What became of one request.
struct IpcOutcome {
    enum class Result {
        kYes,
        kNo,            // answered no, or closed without answering (a refused request)
        kTimedOut,      // no answer within the deadline
        kCannotConnect  // nobody listens at the path; `error` says why
    };
    Result result = Result::kNo;
    int error = 0;

    bool Yes() const { return result == Result::kYes; }
};

// Sends `data` as a request on `topic` to the program listening at `service` (a socket path),
// giving up after `deadline`; the outcome, with the exchange in the log.
IpcOutcome ExchangeIpcRequest(const wxString& service, const wxString& topic, const wxString& data,
                              std::chrono::milliseconds deadline = kIpcDeadline);

// The receiver's answer: a program that does not listen, refuses or does not answer in time
// gives false.
bool SendIpcRequest(const wxString& service, const wxString& topic, const wxString& data,
                    std::chrono::milliseconds deadline = kIpcDeadline);

// The log lines both the waiting and the event-driven requests write.
namespace ipc_request_log {
void Connecting(const wxString& service);
void ConnectionFailed();
void Sending(const wxString& topic, const wxString& data);
void GaveUp(const wxString& topic, std::chrono::milliseconds after);
void Answered(const wxString& topic, bool yes);
}  // namespace ipc_request_log
