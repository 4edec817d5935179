// SPDX-License-Identifier: MIT
#include "engines/SingleInstance.h"

#include "base/FrameworkErrorScope.h"
#include "base/Log.h"
#include "engines/IncomingCommands.h"
#include "engines/IpcFields.h"
#include "engines/IpcListener.h"
#include "engines/IpcRequest.h"
#include "engines/IpcServiceNames.h"
#include "platform/private_directory.h"
#include "platform/unix_socket.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/snglinst.h>
#include <wx/time.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstring>

namespace {

int64_t NowMs()
{
    // Milliseconds since the epoch, UTC, the unit of PendingIpcCommand::deadline.
    return wxGetUTCTimeMillis().GetValue();
}

}  // namespace

// Deadlines go through the stored `clock`, never straight to the system time.
SingleInstance::SingleInstance() : clock(NowMs)
{
    // The one-shot timer drives FlushPending for commands that arrived while a send was busy.
    flushTimer.Bind(wxEVT_TIMER, &SingleInstance::OnTimer, this);
}

SingleInstance::~SingleInstance()
{
    TearDown();
}

void SingleInstance::CreateService(const ServiceLocation& location, UrlRouting& routing)
{
    FrameworkErrorScope quiet;
    where = location;
    const wxString name = AgentInstanceName(location.login);
    // The lock needs its directory, which a first start has not made yet.
    if (!wxFileName::DirExists(location.lockDirectory))
        wxFileName::Mkdir(location.lockDirectory, 0755, wxPATH_MKDIR_FULL);
    checker = std::make_unique<wxSingleInstanceChecker>();
    // A failed lock is only noted; the start continues.
    if (!checker->Create(name, location.lockDirectory))
        Note(wxString::Format("cannot take the single-instance lock %s/%s", location.lockDirectory, name));
    // serviceName is set before the running-instance check, so a second start, which returns just
    // below, still knows where to hand its command line over.
    serviceName = location.runtimeDirectory + "/" + name + kSocketSuffix;
    // The result is kept: StartServer, ExecuteNow, ExecuteAsync and HandOverNow all refuse the
    // socket path when the directory could not be made private.
    runtimeDirectoryPrivate = PrepareRuntimeDirectory();
    // A second instance starts no server; its work goes through ForwardCommandLine.
    if (AnotherInstanceRunning())
        return;
    StartServer(routing);
}

bool SingleInstance::PrepareRuntimeDirectory()
{
    const wxString unusable = UnusableRuntimeVariable();
    // Only noted: RuntimeDirectoryPath has already chosen the fallback directory.
    if (!unusable.empty())
        Note("IPC: XDG_RUNTIME_DIR " + unusable + " is no directory of this user's; the sockets go to " +
             where.runtimeDirectory);
    wxString problem;
    if (PreparePrivateDirectory(where.runtimeDirectory, problem))
        return true;
    Note("IPC socket directory refused: " + problem);
    Note("IPC is off: other programs and a second start cannot reach this agent");
    return false;
}

void SingleInstance::StartServer(UrlRouting& routing)
{
    auto started = std::make_unique<IpcListener>(
        [&routing](const std::string& topic, const std::string& payload) {
            // The callback holds routing by reference, so the UrlRouting must outlive `server`,
            // which TearDown resets.
            return DispatchIncomingCommand(topic, payload, routing);
        });
    Note(wxString::Format("IPC Server: %p %s", static_cast<void*>(this), serviceName));
    // Order matters: the directory must be private before a stale socket is removed, and Listen
    // makes the file that RestrictSocketToOwner then narrows; on any failure `started` is
    // destroyed and `server` stays null.
    if (!runtimeDirectoryPrivate || !RemoveStaleSocket() || !started->Listen(serviceName) ||
        !RestrictSocketToOwner(serviceName)) {
        Note("Daemon Failed to create an IPC service.");
        return;
    }
    server = std::move(started);
    Note("Ipc Daemon running");
}

// The lock says no agent runs; a socket somebody still answers on belongs to another program
// all the same, and is never taken over.
bool SingleInstance::RemoveStaleSocket()
{
    // A path longer than a Unix socket address holds cannot be listened on at all.
    if (!FitsSocketAddress(serviceName)) {
        Note("IPC socket path too long: " + serviceName);
        return false;
    }
    switch (ExamineSocketFile(serviceName)) {
    case SocketFileState::kAbsent:
        return true;
    case SocketFileState::kListening:
        Note("IPC socket in use by another program: " + serviceName);
        return false;
    case SocketFileState::kOther:
        Note("IPC socket path taken by something that is no stale socket of ours: " + serviceName);
        return false;
    case SocketFileState::kStale:
        break;
    }
    Note("IPC replacing the stale socket " + serviceName);
    // Only a stale socket gets here; a failed removal makes StartServer fail.
    return wxRemoveFile(serviceName);
}

bool SingleInstance::AnotherInstanceRunning() const
{
    FrameworkErrorScope quiet;
    return checker && checker->IsAnotherRunning();
}

bool SingleInstance::Execute(const wxString& topic, const wxString& data, const wxString& service)
{
    // An empty service means the agent's own socket.
    PendingIpcCommand command{0, topic, data, service.empty() ? serviceName : service};
    // `busy` serves as a try-lock: while another send holds it, the command is queued and true is
    // answered at once, before anything is sent.
    if (busy.TryWait() != wxSEMA_NO_ERROR) {
        LogPrintfWide("IPC Execute %s: delayed", topic);
        command.deadline = clock() + kPendingLifetimeMs;
        Queue(std::move(command));
        return true;
    }
    const bool answer = ExecuteNow(command);
    // Released only after the blocking send, so a handler started by the send finds `busy` taken
    // and queues.
    busy.Post();
    return answer;
}

std::unique_ptr<IpcAsyncRequest> SingleInstance::ExecuteAsync(const wxString& topic, const wxString& data,
                                                               const wxString& service, IpcAsyncRequest::Done done)
{
    // Another user could have put a socket there; nothing is sent into it.
    const wxString target = service.empty() ? serviceName : service;
    // With a directory that is not private, the request gets an empty service, whatever the caller
    // asked for.
    if (!runtimeDirectoryPrivate)
        return std::make_unique<IpcAsyncRequest>(wxString(), topic, data, std::move(done));
    return std::make_unique<IpcAsyncRequest>(target, topic, data, std::move(done));
}

void SingleInstance::Post(const wxString& topic, const wxString& data, const wxString& service,
                          IpcAsyncRequest::Done answered)
{
    // Ids only grow, so an id is never reused while its request is still in `posted`.
    const uint64_t id = nextPosted++;
    posted[id] = ExecuteAsync(topic, data, service, [this, id, answered = std::move(answered)](bool yes) {
        // The request is done with its callback once this one has been called.
        const std::unique_ptr<IpcAsyncRequest> ended = std::move(posted[id]);
        // Erasing after the move removes the map entry, while the request object lives on in
        // `ended` until this lambda returns.
        posted.erase(id);
        if (answered)
            answered(yes);
    });
}

bool SingleInstance::ExecuteNow(const PendingIpcCommand& command)
{
    if (!runtimeDirectoryPrivate) {
        // Another user could have put a socket there; nothing is sent into it.
        LogPrintfWide("IPC Connection: %s", command.service);
        LogPrintf("IPC Connection failed\n");
        return false;
    }
    // Blocks without the event loop until the answer, the deadline or a failed connect.
    return SendIpcRequest(command.service, command.topic, command.data);
}

void SingleInstance::Queue(PendingIpcCommand command)
{
    pending.push_back(std::move(command));
    // One timer run serves every queued command; Queue starts it again when a flush re-queues one.
    if (!flushTimer.IsRunning())
        flushTimer.StartOnce(kFlushDelayMs);
}

void SingleInstance::OnTimer(wxTimerEvent&)
{
    FlushPending();
}

void SingleInstance::FlushPending()
{
    const int64_t now = clock();
    // `count` is fixed before the loop, so commands re-queued inside it wait for the next timer
    // run instead of spinning here.
    const size_t count = pending.size();
    LogPrintf("KwsingleChecker::FlushPending(%d)", static_cast<int>(count));
    for (size_t i = 0; i < count && !pending.empty(); ++i) {
        PendingIpcCommand command = std::move(pending.front());
        pending.pop_front();
        if (busy.TryWait() != wxSEMA_NO_ERROR) {
            // Kept while the deadline has not passed: with a deadline of 5000, now 5000 re-queues,
            // now 5001 drops.
            if (command.deadline >= now)
                Queue(std::move(command));
            continue;
        }
        (void)ExecuteNow(command);
        busy.Post();
    }
}

HandOver SingleInstance::ForwardCommandLine(const wxString& session, const wxString& url, const wxString& browserHook)
{
    // A session comes before a browser hook; the session and the URL go as one string, separated
    // by a space.
    if (!session.empty())
        return HandOverNow("OpenSession", session + " " + url);
    if (browserHook.empty())
        return HandOverNow("OpenUrl", url);
    wxString engineId;
    // engineId stays empty when the variable is unset.
    wxGetEnv(kEngineIdVariable, &engineId);
    return HandOverNow("BrowserHook", JoinFields({browserHook, engineId, url}));
}

HandOver SingleInstance::HandOverNow(const wxString& topic, const wxString& data)
{
    if (!runtimeDirectoryPrivate) {
        (void)ExecuteNow({0, topic, data, serviceName});
        return {false, "the socket directory " + where.runtimeDirectory + " is not private"};
    }
    const IpcOutcome outcome = ExchangeIpcRequest(serviceName, topic, data);
    switch (outcome.result) {
    case IpcOutcome::Result::kYes:
        return {true, wxString()};
    case IpcOutcome::Result::kNo:
        return {false, "the running agent refused the request"};
    case IpcOutcome::Result::kTimedOut:
        // Whole seconds, rounded down: a 2500 ms deadline shows as 2 s.
        return {false, wxString::Format("the running agent did not answer within %lld s",
                                        static_cast<long long>(kIpcDeadline.count() / 1000))};
    case IpcOutcome::Result::kCannotConnect:
        break;
    }
    // outcome.error is an errno value, read through strerror.
    return {false, "cannot connect to " + serviceName + ": " + wxString::FromUTF8(strerror(outcome.error))};
}

wxString SingleInstance::ProgramService(const wxString& key) const
{
    // Program sockets carry no kSocketSuffix, unlike the agent's own.
    return where.runtimeDirectory + "/" + ProgramServiceName(where.login, key);
}

void SingleInstance::Note(const wxString& text)
{
    // Lines from before logging is on are kept in order until LogDeferredLines writes them.
    if (IsLoggingEnabled())
        LogLine(text);
    else
        deferredLines.push_back(text);
}

void SingleInstance::LogDeferredLines()
{
    for (const wxString& text : deferredLines)
        LogLine(text);
    deferredLines.clear();
}

void SingleInstance::TearDown()
{
    // Requests still in flight are dropped first, while the server and the lock still exist.
    posted.clear();
    serviceName.clear();
    flushTimer.Stop();
    server.reset();
    // Resetting the checker releases the single-instance lock.
    checker.reset();
}
