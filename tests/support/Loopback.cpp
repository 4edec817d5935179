// SPDX-License-Identifier: MIT
#include "support/Loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

LoopbackListener::LoopbackListener(int backlog)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    AddressEntry address = LoopbackEntry(0);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, backlog) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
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
    // With a backlog of 0 the kernel queues one connection; a few more make sure the next
    // SYN is dropped rather than answered.
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        AddressEntry address = LoopbackEntry(port_);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers_.push_back(fd);
    }
    usleep(100 * 1000);
}

unsigned ClosedLoopbackPort()
{
    LoopbackListener listener;
    return listener.Port();  // closed again when the listener goes
}

AddressEntry LoopbackEntry(unsigned port)
{
    AddressEntry entry{};
    entry.sin_family = AF_INET;
    entry.sin_port = htons(static_cast<uint16_t>(port));
    entry.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
