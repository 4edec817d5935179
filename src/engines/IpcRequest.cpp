// SPDX-License-Identifier: MIT
#include "engines/IpcRequest.h"

#include "base/Log.h"
#include "base/UrlPasswords.h"
#include "platform/owned_fd.h"
#include "platform/unix_socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A full listener queue clears as soon as the receiver accepts; it is asked again this often.
constexpr std::chrono::milliseconds kConnectRetry{10};

// Milliseconds left, rounded down and never negative: 1.9 ms left reads as 1, a passed deadline as
// 0. With 0, poll returns at once instead of waiting without limit.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until `deadline`; false when the time is up.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, RemainingMs(deadline));
        if (ready > 0)
            return true;
        // A timeout and any poll error but EINTR both give false. After EINTR, poll runs again
        // with the time recomputed.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// 0 once connected, else the error; ETIMEDOUT when the queue stayed full until the deadline.
int Connect(int fd, const std::string& path, Clock::time_point deadline)
{
    for (;;) {
        const int error = ConnectToSocketFile(fd, path);
        // A connect in progress is waited for as writability within the same deadline. If it never
        // becomes writable, that counts as a timeout.
        if (error == EINPROGRESS)
            return WaitFor(fd, POLLOUT, deadline) ? 0 : ETIMEDOUT;
        // 0, connected at once, is returned here like any error that is not worth retrying.
        if (error != EAGAIN && error != EINTR)
            return error;
        if (RemainingMs(deadline) == 0)
            return ETIMEDOUT;
        // Sleeps the shorter of 10 ms and the time left. With 4 ms left it sleeps 4, and the next
        // check before sleeping returns ETIMEDOUT.
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(kConnectRetry,
                                                                       std::chrono::milliseconds(RemainingMs(deadline))));
    }
}

enum class Transfer { kDone, kTimedOut, kClosed };

Transfer WriteAll(int fd, const std::string& bytes, Clock::time_point deadline)
{
    for (size_t done = 0; done < bytes.size();) {
        // MSG_NOSIGNAL makes a receiver that closed give an error here instead of raising SIGPIPE.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // A full send buffer waits for writability, and the same send is tried again.
            if (!WaitFor(fd, POLLOUT, deadline))
                return Transfer::kTimedOut;
        } else {
            // A send of zero bytes, or any other error, is taken as the receiver having closed.
            return Transfer::kClosed;
        }
    }
    return Transfer::kDone;
}

// The answer byte, or none when the receiver closed without one.
Transfer ReadAnswer(int fd, char& answer, Clock::time_point deadline)
{
    for (;;) {
        // Zero bytes, or an error other than EAGAIN or EINTR, means the receiver closed without an
        // answer byte.
        const ssize_t n = recv(fd, &answer, 1, 0);
        if (n == 1)
            return Transfer::kDone;
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(fd, POLLIN, deadline))
                return Transfer::kTimedOut;
            continue;
        }
        return Transfer::kClosed;
    }
}

IpcOutcome Exchange(int fd, const std::string& request, Clock::time_point deadline)
{
    Transfer sent = WriteAll(fd, request, deadline);
    char answer = kIpcNo;
    // A receiver that refused the request may close before all of it is written; its answer is no.
    if (sent == Transfer::kDone)
        sent = ReadAnswer(fd, answer, deadline);
    if (sent == Transfer::kTimedOut)
        return {IpcOutcome::Result::kTimedOut};
    // kClosed from either step leaves the answer as no. A receiver that dropped the request
    // therefore reads as no, not as a timeout.
    const bool yes = sent == Transfer::kDone && answer == kIpcYes;
    return {yes ? IpcOutcome::Result::kYes : IpcOutcome::Result::kNo};
}

}  // namespace

namespace ipc_request_log {

void Connecting(const wxString& service)
{
    LogPrintfWide("IPC Connection: %s", service);
}

void ConnectionFailed()
{
    LogPrintf("IPC Connection failed\n");
}

void Sending(const wxString& topic, const wxString& data)
{
    LogPrintfWide("IPC Execute %s(%s)\n", topic, HideUrlPasswords(data));
}

void GaveUp(const wxString& topic, std::chrono::milliseconds after)
{
    LogPrintfWide("IPC Execute %s: no answer, gave up after %lld ms\n", topic, static_cast<long long>(after.count()));
}

void Answered(const wxString& topic, bool yes)
{
    LogPrintfWide("IPC Execute %s rc=%d\n", topic, yes ? 1 : 0);
}

}  // namespace ipc_request_log

IpcOutcome ExchangeIpcRequest(const wxString& service, const wxString& topic, const wxString& data,
                              std::chrono::milliseconds deadline)
{
    // One deadline covers the connect, the write and the wait for the answer together.
    const Clock::time_point giveUpAt = Clock::now() + deadline;
    ipc_request_log::Connecting(service);
    const std::optional<std::string> request = EncodeIpcRequest(topic.utf8_string(), data.utf8_string());
    OwnedFd fd(NewLocalSocket());
    // An oversized request gives EMSGSIZE; a socket that could not be made gives errno as
    // NewLocalSocket left it. Otherwise the error is whatever Connect returns.
    const int error = !request ? EMSGSIZE : !fd.Valid() ? errno : Connect(fd.Get(), service.utf8_string(), giveUpAt);
    // A connect that ran out of time is logged like an exchange that timed out, with the gave-up
    // line and then rc=0.
    if (error == ETIMEDOUT) {
        ipc_request_log::GaveUp(topic, deadline);
        ipc_request_log::Answered(topic, false);
        return {IpcOutcome::Result::kTimedOut};
    }
    if (error != 0) {
        ipc_request_log::ConnectionFailed();
        // The error is kept in the outcome for callers that want more than yes or no.
        return {IpcOutcome::Result::kCannotConnect, error};
    }
    ipc_request_log::Sending(topic, data);
    const IpcOutcome outcome = Exchange(fd.Get(), *request, giveUpAt);
    if (outcome.result == IpcOutcome::Result::kTimedOut)
        ipc_request_log::GaveUp(topic, deadline);
    // Every exchange that got past connecting ends with one rc line. The gave-up line before it
    // appears only on a timeout.
    ipc_request_log::Answered(topic, outcome.Yes());
    return outcome;
}

bool SendIpcRequest(const wxString& service, const wxString& topic, const wxString& data,
                    std::chrono::milliseconds deadline)
{
    // Callers of this form learn only whether the answer was yes. The outcome's kind and error are
    // dropped.
    return ExchangeIpcRequest(service, topic, data, deadline).Yes();
}
