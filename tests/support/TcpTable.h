// SPDX-License-Identifier: MIT
// The kernel's table of IPv4 TCP sockets (/proc/net/tcp), for tests that must know what a
// socket is doing instead of guessing it from the time that has passed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct TcpTableEntry {
    unsigned localAddress = 0;  // host byte order
    unsigned localPort = 0;
    unsigned remoteAddress = 0;
    unsigned remotePort = 0;
    int state = 0;  // the kernel's TCP state: 1 ESTABLISHED, 2 SYN_SENT, 10 LISTEN, ...
    unsigned long receiveQueue = 0;  // bytes received and not yet read
    std::string inode;
};

constexpr int kTcpEstablished = 1;
constexpr int kTcpSynSent = 2;
constexpr int kTcpListen = 10;

std::vector<TcpTableEntry> ReadTcpTable();

// The port of a TCP socket of process `pid` listening on 127.0.0.1, 0 while there is none. A
// server that binds port 0 itself is found at the port the kernel gave it: no port is guessed.
unsigned ListeningLoopbackPort(pid_t pid);

// Whether some socket is waiting for the answer to its SYN to 127.0.0.1:`port`: a connect
// that has started and hangs at a listener whose accept queue is full.
bool ConnectPendingTo(unsigned port);

// Whether a connection accepted at 127.0.0.1:`port` holds bytes its server has not read: the
// client has sent something (a TLS client its hello) to a server that stays silent.
bool UnreadBytesAt(unsigned port);
