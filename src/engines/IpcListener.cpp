// SPDX-License-Identifier: MIT
#include "engines/IpcListener.h"

#include "base/Log.h"
#include "platform/owned_fd.h"
#include "platform/unix_socket.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

using Clock = std::chrono::steady_clock;

// Read uses a buffer of this size on the stack. A request longer than one chunk arrives over
// several passes of its loop, since the reader keeps what it has collected.
constexpr size_t kReadChunk = 64 * 1024;
constexpr int kSourceFlags = wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION;

// Counts a callback of the listener as running while it lives.
class Running {
public:
    // Incremented while a callback runs and decremented when it returns, so nested callbacks from
    // a handler's own loop stack up. RemoveClosed waits until the count is back to zero.
    explicit Running(int& counter) : depth(counter) { ++depth; }
    ~Running() { --depth; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    int& depth;
};

}  // namespace

// Forwards the event loop's calls for one descriptor.
class FdCallbacks : public wxEventLoopSourceHandler {
public:
    explicit FdCallbacks(std::function<void()> onReady) : ready(std::move(onReady)) {}
    void OnReadWaiting() override { ready(); }
    // Write readiness is never asked for, since kSourceFlags holds only input and exception.
    void OnWriteWaiting() override {}
    // A hang-up or an error: the next read says which.
    void OnExceptionWaiting() override { ready(); }

private:
    std::function<void()> ready;
};

class IpcListener::ListeningSide {
public:
    // The source is registered with the address of the `callbacks` member. Because members are
    // destroyed in reverse order, the source goes before the handler it calls.
    ListeningSide(int fd, std::function<void()> onReady)
        : callbacks(std::move(onReady)), source(wxEventLoopBase::AddSourceForFD(fd, &callbacks, kSourceFlags))
    {
    }
    // False when the event loop would not take the descriptor. Listen returns this.
    bool Registered() const { return source != nullptr; }

private:
    FdCallbacks callbacks;
    std::unique_ptr<wxEventLoopSource> source;
};

class IpcListener::Connection {
public:
    enum class State { kReading, kAnswering, kClosed };

    // The callbacks capture this Connection's address. It stays fixed because the list holds each
    // one through a unique_ptr.
    Connection(int fd, IpcListener& owner)
        : socket(fd), callbacks([this, &owner] { owner.Read(*this); }),
          source(wxEventLoopBase::AddSourceForFD(fd, &callbacks, kSourceFlags))
    {
    }
    // The source goes before the descriptor it watches.
    ~Connection() { source.reset(); }

    OwnedFd socket;
    FdCallbacks callbacks;
    std::unique_ptr<wxEventLoopSource> source;
    IpcRequestReader reader;
    State state = State::kReading;
    // Start of the deadline that OnDeadlineTick checks for connections still reading.
    Clock::time_point accepted = Clock::now();
};

IpcListener::IpcListener(Handler requestHandler, std::chrono::milliseconds requestDeadline)
    : handler(std::move(requestHandler)), deadline(requestDeadline)
{
    deadlineTimer.Bind(wxEVT_TIMER, &IpcListener::OnDeadlineTick, this);
}

IpcListener::~IpcListener()
{
    deadlineTimer.Stop();
    // Connections go first, each removing its source before its descriptor. Then the listening
    // side goes, and only after that is the listening descriptor closed.
    connections.clear();
    listening.reset();
    if (listenFd >= 0) {
        close(listenFd);
        // The socket file is removed only when Listen got a descriptor, so a failed Listen leaves
        // any file at that path alone.
        unlink(path.utf8_string().c_str());
    }
}

bool IpcListener::Listen(const wxString& socketPath)
{
    listenFd = ListenOnSocketFile(socketPath.utf8_string());
    if (listenFd < 0)
        return false;
    path = socketPath;
    // Even when registration fails, `listenFd` and `path` are kept, so the destructor still closes
    // the descriptor and removes the file.
    listening = std::make_unique<ListeningSide>(listenFd, [this] { AcceptWaiting(); });
    return listening->Registered();
}

size_t IpcListener::OpenConnections() const
{
    // Closed connections stay in the list until RemoveClosed runs, so they are left out of this
    // count.
    return static_cast<size_t>(std::count_if(connections.begin(), connections.end(), [](const auto& connection) {
        return connection->state != Connection::State::kClosed;
    }));
}

void IpcListener::AcceptWaiting()
{
    Running running(depth);
    // Every connection queued at this wakeup is taken before returning. Any failure of accept4
    // ends the loop.
    for (;;) {
        // SOCK_NONBLOCK makes recv in Read return EAGAIN instead of blocking the event loop.
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            break;
        Accept(fd);
    }
    ScheduleRemoval();
}

void IpcListener::Accept(int fd)
{
    // At the limit, room is made by dropping the oldest connection still reading; the list is in
    // accept order. Connections being answered are never dropped. If every open one is being
    // answered, the new descriptor is closed unanswered.
    if (OpenConnections() >= kMaxConnections) {
        const auto oldest = std::find_if(connections.begin(), connections.end(), [](const auto& connection) {
            return connection->state == Connection::State::kReading;
        });
        if (oldest == connections.end()) {
            close(fd);
            return;
        }
        Drop(**oldest, "too many connections open");
    }
    connections.push_back(std::make_unique<Connection>(fd, *this));
    // The timer runs while any connection is listed and stops in RemoveClosed when the list
    // empties. Its period is a quarter of the deadline, at least 1 ms. With 2000 ms, a late
    // request is dropped within about 500 ms after its deadline.
    if (!deadlineTimer.IsRunning())
        deadlineTimer.Start(static_cast<int>(std::max<long long>(deadline.count() / 4, 1)));
}

void IpcListener::Read(Connection& connection)
{
    Running running(depth);
    char buffer[kReadChunk];
    // Answer, Drop and Close all set kClosed, which ends this loop after the current chunk.
    while (connection.state == Connection::State::kReading) {
        const ssize_t n = recv(connection.socket.Get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        // Zero bytes means the sender closed before the request was complete. That, like any other
        // error, closes the connection without an answer or a log line.
        if (n <= 0) {
            Close(connection);
            break;
        }
        const auto status = connection.reader.Feed(std::string_view(buffer, static_cast<size_t>(n)));
        if (status == IpcRequestReader::Status::kRefused)
            Drop(connection, connection.reader.Refusal().c_str());
        else if (status == IpcRequestReader::Status::kComplete)
            Answer(connection);
    }
    ScheduleRemoval();
}

void IpcListener::Answer(Connection& connection)
{
    // The handler may run an event loop of its own, in which this connection turns readable again.
    connection.state = Connection::State::kAnswering;
    // The state is no longer kReading. A Read that the handler's own loop delivers meanwhile
    // therefore reads nothing, and the deadline tick cannot drop the connection.
    const bool yes = handler(connection.reader.Topic(), connection.reader.Payload());
    const char answer = yes ? kIpcYes : kIpcNo;
    // A sender that went away meanwhile gets nothing; the write must not raise SIGPIPE.
    (void)send(connection.socket.Get(), &answer, 1, MSG_NOSIGNAL);
    Close(connection);
}

void IpcListener::Drop(Connection& connection, const char* why)
{
    LogPrintf("IPC request dropped without an answer: %s", why);
    Close(connection);
}

// The peer sees the end at once, and the loop stops watching (a closed socket would keep it
// busy); the descriptor and the handler object the loop may still be calling go when no
// callback runs.
void IpcListener::Close(Connection& connection)
{
    if (connection.state == Connection::State::kClosed)
        return;
    connection.state = Connection::State::kClosed;
    connection.source.reset();
    shutdown(connection.socket.Get(), SHUT_RDWR);
    ScheduleRemoval();
}

void IpcListener::ScheduleRemoval()
{
    // With a removal already queued, or no closed connection, nothing is queued, so at most one
    // queued call is pending at a time.
    if (removalScheduled || OpenConnections() == connections.size())
        return;
    removalScheduled = true;
    // The queued call runs from the event loop after the current callbacks have returned. By then,
    // in most cases, `depth` is zero and the removal can happen.
    CallAfter([this] {
        removalScheduled = false;
        RemoveClosed();
    });
}

// Every callback ends by scheduling this, so a removal skipped while one runs happens later.
void IpcListener::RemoveClosed()
{
    if (depth > 0)
        return;
    connections.remove_if([](const auto& connection) { return connection->state == Connection::State::kClosed; });
    // Accept starts the timer again with the next connection.
    if (connections.empty())
        deadlineTimer.Stop();
}

void IpcListener::OnDeadlineTick(wxTimerEvent&)
{
    {
        // The counter lives in its own block, so it is back down before RemoveClosed below. Unless
        // another callback is on the stack, connections dropped here are removed at once.
        Running running(depth);
        const Clock::time_point now = Clock::now();
        for (const auto& connection : connections) {
            // With a 2000 ms deadline, a connection accepted at t is dropped on the first tick at
            // or after t + 2000 ms, if it is still reading.
            if (connection->state == Connection::State::kReading && now - connection->accepted >= deadline)
                Drop(*connection, "the request was not complete in time");
        }
    }
    RemoveClosed();
}
