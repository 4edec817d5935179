// SPDX-License-Identifier: MIT
#include "net/ParallelConnect.h"

#include "base/Log.h"
#include "net/ErrorClass.h"
#include "net/Transport.h"

#include <wx/intl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

bool SetNonBlocking(int fd)
{
    const int current = fcntl(fd, F_GETFL, 0);
    return current >= 0 && fcntl(fd, F_SETFL, current | O_NONBLOCK) == 0;
}

class ConnectAttempts {
public:
    ConnectAttempts(const wxString& targetText, std::span<const AddressEntry> addresses)
        : description(targetText), entries(addresses), count(static_cast<unsigned>(addresses.size()))
    {
    }

    ~ConnectAttempts()
    {
        for (int fd : watched) {
            if (fd != winner)
                ::close(fd);
        }
    }

    int Winner() const { return winner; }
    int LastErrorCode() const { return lastErrorCode; }
    const wxString& LastMessage() const { return lastMessage; }

    // Runs until a winner, a failure of every attempt, a failed wait or cancellation.
    template <typename Cancelled>
    void Run(Cancelled cancelled)
    {
        for (;;) {
            if (next >= count && watched.empty()) {
                LogPrintf("No more open sockets and nothing to open\n");
                return;
            }
            if (next < count && (lastWait == 0 || watched.empty())) {
                const Start started = StartNext();
                if (started == Start::Connected)
                    return;
                if (started == Start::NoSocket)
                    continue;  // nothing new to wait for: try the next entry now
            }
            if (!Wait())
                return;
            if (lastWait > 0 && CollectResults())
                return;
            if (cancelled())
                return;
        }
    }

private:
    enum class Start { Connected, Watching, NoSocket };

    Start StartNext()
    {
        const unsigned index = next++;
        const int fd = ::socket(entries[index].ss_family, SOCK_STREAM, 0);
        if (fd < 0)
            return NoSocket(index);
        LogPrintf("new socket %d for entry %u\n", fd, index);
        if (!SetNonBlocking(fd)) {
            LogPrintf("Unable to create non-blocked socket\n");
            lastMessage = _("Unable to enable non-blocking mode on $N$");
            ::close(fd);
            return NoSocket(index);
        }
        const bool connected =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&entries[index]), AddressLength(entries[index])) == 0;
        const int connectError = errno;
        if (connected) {
            LogPrintf("immediate connect for entry %u (!!)\n", index);
            winner = fd;
            return Start::Connected;
        }
        if (connectError != EINPROGRESS && connectError != EWOULDBLOCK && connectError != EAGAIN) {
            Refused(connectError);
            ::close(fd);
            return NoSocket(index);
        }
        if (watched.size() >= ParallelConnect::kMaxParallelAttempts) {
            ::close(fd);
            return NoSocket(index);
        }
        watched.push_back(fd);
        return Start::Watching;
    }

    Start NoSocket(unsigned index)
    {
        LogPrintf("Unable to create socket for entry %u\n", index + 1);
        return Start::NoSocket;
    }

    void Refused(int errorCode)
    {
        lastErrorCode = errorCode;
        lastMessage = wxString::Format(_("Unable to connect to %s"), wxString::Format("%s: $E$", description));
    }

    // One wait of at most a second; false when the wait itself failed.
    bool Wait()
    {
        polled.clear();
        for (int fd : watched)
            polled.push_back({fd, POLLOUT, 0});
        lastWait = poll(polled.data(), polled.size(), ParallelConnect::kPollSeconds * 1000);
        const int waitError = lastWait < 0 ? errno : 0;
        LogPrintf("select rc %d/%d\n", lastWait, waitError);
        if (lastWait < 0) {
            if (waitError == EINTR) {
                lastWait = 0;
                return true;
            }
            lastErrorCode = waitError;
            lastMessage = _("Error while waiting for TCP connection on $N$: $E$");
            return false;
        }
        return true;
    }

    // Writable, failed or hung up: the attempt on `fd` has news.
    bool HasNews(int fd) const
    {
        for (const pollfd& entry : polled) {
            if (entry.fd == fd)
                return (entry.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
        }
        return false;
    }

    // Visits the sockets that have news; true when one of them connected.
    bool CollectResults()
    {
        std::vector<int> ordered = watched;
        std::sort(ordered.begin(), ordered.end());
        for (int fd : ordered) {
            if (!HasNews(fd))
                continue;
            int error = 0;
            socklen_t length = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
            LogPrintf("cnx information available for %d: %d\n", fd, error);
            if (error == 0) {
                winner = fd;
                return true;
            }
            Refused(error);
            ::close(fd);
            std::erase(watched, fd);
        }
        return false;
    }

    const wxString description;
    const std::span<const AddressEntry> entries;
    const unsigned count;
    unsigned next = 0;
    std::vector<int> watched;
    int lastWait = 0;
    int winner = -1;
    int lastErrorCode = 0;
    wxString lastMessage;
    std::vector<pollfd> polled;
};

}  // namespace

ParallelConnect::ParallelConnect(const wxString& targetText, std::span<const AddressEntry> addresses,
                                 TransportOwner& channelOwner)
    : description(targetText), entries(addresses), owner(channelOwner)
{
}

int ParallelConnect::Run()
{
    LogPrintf("QuickConnect: %u entries\n", static_cast<unsigned>(entries.size()));
    if (entries.empty()) {
        errno = 0;
        owner.Fail(ErrorClass::Server, _("No address to connect to"));
        return -1;
    }
    int winner = -1;
    int errorCode = 0;
    wxString message;
    {
        ConnectAttempts attempts(description, entries);
        attempts.Run([this] { return owner.IsCancelled(); });
        winner = attempts.Winner();
        errorCode = attempts.LastErrorCode();
        message = attempts.LastMessage();
    }
    if (winner >= 0 || owner.IsCancelled())
        return winner;
    if (message.empty())
        message = wxString::Format(_("Unable to connect to %s"), description);
    errno = errorCode;
    owner.Fail(ErrorClass::Server, message);
    return -1;
}
