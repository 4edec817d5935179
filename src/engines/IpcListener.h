// SPDX-License-Identifier: MIT
// The receiving side of the inter-process channel: a socket file whose connections are read as
// the event loop finds them readable. Each complete request is handed to the handler once, on
// the event-loop thread, and its answer byte written before the connection closes. A request
// not complete within the deadline, and the oldest of too many open connections, are dropped
// without an answer. No loop of its own runs, and nothing is deleted from inside a callback of
// the event loop: connections that are done are removed afterwards.
#pragma once

#include "engines/IpcFrame.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>

class wxEventLoopSource;

class IpcListener : public wxEvtHandler {
public:
    using Handler = std::function<bool(const std::string& topic, const std::string& payload)>;
    static constexpr size_t kMaxConnections = 32;

    explicit IpcListener(Handler handler, std::chrono::milliseconds deadline = kIpcDeadline);
    ~IpcListener() override;
    IpcListener(const IpcListener&) = delete;
    IpcListener& operator=(const IpcListener&) = delete;

    // Listens on a new socket file at `path`, which is removed again with the listener; false
    // with errno set when the socket cannot be made.
    bool Listen(const wxString& path);

    // Connections accepted and not yet closed.
    size_t OpenConnections() const;

private:
    class Connection;
    class ListeningSide;

    void AcceptWaiting();
    void Accept(int fd);
    void Read(Connection& connection);
    void Answer(Connection& connection);
    void Drop(Connection& connection, const char* why);
    void Close(Connection& connection);
    void RemoveClosed();
    void ScheduleRemoval();
    void OnDeadlineTick(wxTimerEvent& event);

    Handler handler;
    std::chrono::milliseconds deadline;
    wxString path;
    int listenFd = -1;
    std::unique_ptr<ListeningSide> listening;
    std::list<std::unique_ptr<Connection>> connections;
    wxTimer deadlineTimer;
    // Callbacks of this listener on the stack; nothing is removed while one runs.
    int depth = 0;
    bool removalScheduled = false;
};
