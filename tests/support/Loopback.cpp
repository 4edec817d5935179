// SPDX-License-Identifier: MIT
#include "support/Loopback.h"

#include "support/Process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Only a guard against a kernel that behaves unlike Linux: on loopback each filler reaches the
// queue at once.
constexpr double kFillSeconds = 30;

// A TCP socket bound to the loopback address of `family` and `port` (0: any free port); its
// port through `bound`. A given port may still have connections of its former server waiting
// out TIME_WAIT.
int BoundLoopbackSocket(unsigned port, unsigned& bound, int family = AF_INET)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    AddressEntry address = LoopbackEntry(port, family);
    const int reuse = 1;
    if (fd >= 0 && port != 0)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), AddressLength(address)) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    bound = family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port)
                               : ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    return fd;
}

}  // namespace

LoopbackListener::LoopbackListener(int backlog, int family)
{
    fd_ = BoundLoopbackSocket(0, port_, family);
    if (fd_ < 0 || listen(fd_, backlog) != 0)
        throw std::runtime_error("cannot listen on loopback");
}

LoopbackListener::~LoopbackListener()
{
    for (int fd : fillers_)
        ::close(fd);
    ::close(fd_);
}

int LoopbackListener::Accept()
{
    return ::accept(fd_, nullptr, nullptr);
}

void LoopbackListener::FillAcceptQueue()
{
    // One connection at a time, each waited for until the listener has queued it; the kernel
    // answers no SYN once the queue holds more than the backlog.
    while (!AcceptQueueFull()) {
        const unsigned queued = QueuedConnections();
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        AddressEntry address = LoopbackEntry(port_);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), AddressLength(address));
        fillers_.push_back(fd);
        if (!WaitFor("queued connection", kFillSeconds, [&] { return QueuedConnections() > queued; }))
            throw std::runtime_error("the listener queued no connection");
    }
}

// For a listening socket the kernel reports the connections waiting in its accept queue as
// "unacked" and the queue's limit (the backlog) as "sacked".
unsigned LoopbackListener::QueuedConnections() const
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        throw std::runtime_error("TCP_INFO of the listener");
    return info.tcpi_unacked;
}

bool LoopbackListener::AcceptQueueFull() const
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        throw std::runtime_error("TCP_INFO of the listener");
    return info.tcpi_unacked > info.tcpi_sacked;
}

ClosedLoopbackPort::ClosedLoopbackPort() : ClosedLoopbackPort(0) {}

ClosedLoopbackPort::ClosedLoopbackPort(unsigned port)
{
    fd_ = BoundLoopbackSocket(port, port_);
    if (fd_ < 0)
        throw std::runtime_error("cannot hold loopback port " + std::to_string(port));
}

ClosedLoopbackPort::~ClosedLoopbackPort()
{
    ::close(fd_);
}

AddressEntry LoopbackEntry(unsigned port, int family)
{
    AddressEntry entry{};
    entry.ss_family = static_cast<sa_family_t>(family);
    if (family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&entry)->sin6_addr = in6addr_loopback;
    else
        reinterpret_cast<sockaddr_in*>(&entry)->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SetAddressPort(entry, port);
    return entry;
}

std::pair<int, int> SocketPair()
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        throw std::runtime_error("socketpair failed");
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    return {fds[0], fds[1]};
}
