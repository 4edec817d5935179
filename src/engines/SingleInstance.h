// SPDX-License-Identifier: MIT
// One agent per user: the single-instance lock, the agent's own IPC service, and the one way
// out for every request the agent sends. A request is sent without the event loop running, so
// no handler starts meanwhile; one made while another is on its way all the same (from another
// thread) is queued and sent from the service's own timer instead.
#pragma once

#include "engines/IpcAsyncRequest.h"
#include "engines/PendingIpcCommand.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class IpcListener;
class UrlRouting;
class wxSingleInstanceChecker;

// Where the lock and the sockets live, and whose they are.
struct ServiceLocation {
    wxString lockDirectory;     // the data directory
    wxString runtimeDirectory;  // the private directory of the sockets
    wxString login;
};

// Why a start could not hand its request to the running agent, or that it did.
struct HandOver {
    bool delivered = false;
    wxString failure;  // for the user: "the running agent did not answer within 2 s", ...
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
    // The same request driven by the event loop; `done` gets the answer from the loop. Dropping
    // the returned request cancels it.
    std::unique_ptr<IpcAsyncRequest> ExecuteAsync(const wxString& topic, const wxString& data, const wxString& service,
                                                  IpcAsyncRequest::Done done);
    // Sends without waiting and keeps the request until it ends: `answered` (may be empty) hears
    // the answer from the event loop, unless the service is torn down first. Two programs that
    // send to each other at the same moment never wait for each other this way.
    void Post(const wxString& topic, const wxString& data, const wxString& service,
              IpcAsyncRequest::Done answered = {});
    size_t PostedCount() const { return posted.size(); }
    void FlushPending();
    size_t PendingCount() const { return pending.size(); }

    // Hands this start's request to the agent that holds the lock.
    HandOver ForwardCommandLine(const wxString& session, const wxString& url, const wxString& browserHook);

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
    HandOver HandOverNow(const wxString& topic, const wxString& data);
    void Queue(PendingIpcCommand command);
    void OnTimer(wxTimerEvent& event);
    void Note(const wxString& text);

    std::unique_ptr<wxSingleInstanceChecker> checker;
    wxString serviceName;
    std::unique_ptr<IpcListener> server;
    wxSemaphore busy{1, 1};
    std::deque<PendingIpcCommand> pending;
    wxTimer flushTimer;
    ServiceLocation where;
    bool runtimeDirectoryPrivate = false;
    std::vector<wxString> deferredLines;
    std::function<int64_t()> clock;
    std::map<uint64_t, std::unique_ptr<IpcAsyncRequest>> posted;
    uint64_t nextPosted = 0;
};
