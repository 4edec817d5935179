// SPDX-License-Identifier: MIT
// Loopback sockets for tests: a listener on an ephemeral port, one whose accept queue is full,
// a port where nothing listens, and connected socket pairs.
#pragma once

#include "net/AddressEntry.h"

#include <sys/socket.h>

#include <utility>
#include <vector>

// A listening TCP socket on 127.0.0.1 (or ::1 for AF_INET6) with an ephemeral port.
class LoopbackListener {
public:
    explicit LoopbackListener(int backlog = 16, int family = AF_INET);
    ~LoopbackListener();
    unsigned Port() const { return port_; }
    int Fd() const { return fd_; }
    // Accepts one pending connection (blocking); -1 on failure.
    int Accept();
    // Fills the accept queue so that further connection attempts get no answer: the kernel
    // drops their SYN and the connecting side waits in SYN_SENT (see ConnectPendingTo).
    void FillAcceptQueue();

private:
    bool AcceptQueueFull() const;
    unsigned QueuedConnections() const;

    int fd_ = -1;
    unsigned port_ = 0;
    std::vector<int> fillers_;
};

// A port on 127.0.0.1 where nothing listens: bound by this object and never listened on, so no
// other program can take it while the object lives and connections to it are refused.
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort();
    // This very port, for a server that has just ended; throws when it is taken already.
    explicit ClosedLoopbackPort(unsigned port);
    ~ClosedLoopbackPort();
    ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
    ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;
    unsigned Port() const { return port_; }

private:
    int fd_ = -1;
    unsigned port_ = 0;
};

// The loopback address of `family` (AF_INET or AF_INET6) with `port`.
AddressEntry LoopbackEntry(unsigned port, int family = AF_INET);
// Both ends of a connected Unix stream socket pair.
std::pair<int, int> SocketPair();
