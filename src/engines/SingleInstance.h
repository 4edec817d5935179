// SPDX-License-Identifier: MIT
// One agent per user: the single-instance lock, the agent's own IPC service, and the one way
// out for every request the agent sends. While a request is being sent, the framework goes on
// dispatching events, and a handler may send a request of its own; such a nested request is
// queued and sent from the service's own timer instead.
#pragma once

#include "engines/PendingIpcCommand.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class IpcServer;
class UrlRouting;
class wxSingleInstanceChecker;

// Where the lock and the sockets live, and whose they are.
struct ServiceLocation {
    wxString lockDirectory;     // the data directory
    wxString runtimeDirectory;  // the private directory of the sockets
    wxString login;
};

class SingleInstance {
public:
    // A queued request is sent within this time or dropped.
    static constexpr int64_t kPendingLifetimeMs = 30000;
    static constexpr int kFlushDelayMs = 100;

    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock and, unless another agent holds it, listens under the agent's name with
    // `routing` serving the requests. Runs once, at start-up, before the log is open.
    void CreateService(const ServiceLocation& location, UrlRouting& routing);
    bool AnotherInstanceRunning() const;
    bool HasServer() const { return server != nullptr; }

    // The single entry point for outgoing requests; an empty service is the agent's own.
    bool Execute(const wxString& topic, const wxString& data, const wxString& service = wxString());
    void FlushPending();
    size_t PendingCount() const { return pending.size(); }

    // Hands this start's request to the agent that holds the lock.
    bool ForwardCommandLine(const wxString& session, const wxString& url, const wxString& browserHook);

    // The agent's socket path ("TN_AGENT_IPC" of its programs) and the directory of all sockets.
    const wxString& ServiceName() const { return serviceName; }
    const wxString& RuntimeDirectory() const { return where.runtimeDirectory; }
    // The socket path of the program keyed `key` ("default" for the browser).
    wxString ProgramService(const wxString& key) const;

    // What became of the service: start-up creates it before the log is open, and these lines
    // (a refused directory above all) must not be lost.
    void LogDeferredLines();

    void TearDown();

    // Tests move time forward to see deadlines pass.
    void SetClock(std::function<int64_t()> now) { clock = std::move(now); }

private:
    bool PrepareRuntimeDirectory();
    void StartServer(UrlRouting& routing);
    bool RemoveStaleSocket();
    bool ExecuteNow(const PendingIpcCommand& command);
    void Queue(PendingIpcCommand command);
    void OnTimer(wxTimerEvent& event);
    void Note(const wxString& text);

    std::unique_ptr<wxSingleInstanceChecker> checker;
    wxString serviceName;
    std::unique_ptr<IpcServer> server;
    wxSemaphore busy{1, 1};
    std::deque<PendingIpcCommand> pending;
    wxTimer flushTimer;
    ServiceLocation where;
    bool runtimeDirectoryPrivate = false;
    std::vector<wxString> deferredLines;
    std::function<int64_t()> clock;
};
