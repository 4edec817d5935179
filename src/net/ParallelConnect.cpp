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
    ConnectAttempts(const wxString& description, std::span<const AddressEntry> entries)
        : description_(description), entries_(entries), count_(static_cast<unsigned>(entries.size()))
    {
    }

    ~ConnectAttempts()
    {
        for (int fd : watched_) {
            if (fd != winner_)
                ::close(fd);
        }
    }

    int Winner() const { return winner_; }
    int LastErrorCode() const { return lastErrorCode_; }
    const wxString& LastMessage() const { return lastMessage_; }

    // Runs until a winner, a failure of every attempt, a failed wait or cancellation.
    template <typename Cancelled>
    void Run(Cancelled cancelled)
    {
        for (;;) {
            if (next_ >= count_ && watched_.empty()) {
                LogPrintf("No more open sockets and nothing to open\n");
                return;
            }
            if (next_ < count_ && (lastWait_ == 0 || watched_.empty())) {
                const Start started = StartNext();
                if (started == Start::Connected)
                    return;
                if (started == Start::NoSocket)
                    continue;  // nothing new to wait for: try the next entry now
            }
            if (!Wait())
                return;
            if (lastWait_ > 0 && CollectResults())
                return;
            if (cancelled())
                return;
        }
    }

private:
    enum class Start { Connected, Watching, NoSocket };

    Start StartNext()
    {
        const unsigned index = next_++;
        const int fd = ::socket(entries_[index].ss_family, SOCK_STREAM, 0);
        if (fd < 0)
            return NoSocket(index);
        LogPrintf("new socket %d for entry %u\n", fd, index);
        if (!SetNonBlocking(fd)) {
            LogPrintf("Unable to create non-blocked socket\n");
            lastMessage_ = _("Unable to enable non-blocking mode on $N$");
            ::close(fd);
            return NoSocket(index);
        }
        const bool connected =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&entries_[index]), AddressLength(entries_[index])) == 0;
        const int connectError = errno;
        if (connected) {
            LogPrintf("immediate connect for entry %u (!!)\n", index);
            winner_ = fd;
            return Start::Connected;
        }
        if (connectError != EINPROGRESS && connectError != EWOULDBLOCK && connectError != EAGAIN) {
            Refused(connectError);
            ::close(fd);
            return NoSocket(index);
        }
        if (watched_.size() >= ParallelConnect::kMaxParallelAttempts) {
            ::close(fd);
            return NoSocket(index);
        }
        watched_.push_back(fd);
        return Start::Watching;
    }

    Start NoSocket(unsigned index)
    {
        LogPrintf("Unable to create socket for entry %u\n", index + 1);
        return Start::NoSocket;
    }

    void Refused(int errorCode)
    {
        lastErrorCode_ = errorCode;
        lastMessage_ = wxString::Format(_("Unable to connect to %s"), wxString::Format("%s: $E$", description_));
    }

    // One wait of at most a second; false when the wait itself failed.
    bool Wait()
    {
        polled_.clear();
        for (int fd : watched_)
            polled_.push_back({fd, POLLOUT, 0});
        lastWait_ = poll(polled_.data(), polled_.size(), ParallelConnect::kPollSeconds * 1000);
        const int waitError = lastWait_ < 0 ? errno : 0;
        LogPrintf("select rc %d/%d\n", lastWait_, waitError);
        if (lastWait_ < 0) {
            if (waitError == EINTR) {
                lastWait_ = 0;
                return true;
            }
            lastErrorCode_ = waitError;
            lastMessage_ = _("Error while waiting for TCP connection on $N$: $E$");
            return false;
        }
        return true;
    }

    // Writable, failed or hung up: the attempt on `fd` has news.
    bool HasNews(int fd) const
    {
        for (const pollfd& entry : polled_) {
            if (entry.fd == fd)
                return (entry.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
        }
        return false;
    }

    // Visits the sockets that have news; true when one of them connected.
    bool CollectResults()
    {
        std::vector<int> ordered = watched_;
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
                winner_ = fd;
                return true;
            }
            Refused(error);
            ::close(fd);
            std::erase(watched_, fd);
        }
        return false;
    }

    const wxString description_;
    const std::span<const AddressEntry> entries_;
    const unsigned count_;
    unsigned next_ = 0;
    std::vector<int> watched_;
    int lastWait_ = 0;
    int winner_ = -1;
    int lastErrorCode_ = 0;
    wxString lastMessage_;
    std::vector<pollfd> polled_;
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
