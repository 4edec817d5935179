// SPDX-License-Identifier: MIT
// The bottom of every stack: one connected, non-blocking stream socket, owned and closed here.
#pragma once

#include "net/Transport.h"

class SocketTransport : public Transport {
public:
    // Takes `socket` over; it must be non-blocking already.
    SocketTransport(int socket, TransportOwner& owner);
    ~SocketTransport() override;
    SocketTransport(const SocketTransport&) = delete;
    SocketTransport& operator=(const SocketTransport&) = delete;

    long Send(const void* data, size_t length) override;
    long Receive(void* buffer, size_t length) override;
    bool HasPendingInput() const override { return false; }
    int Wait(bool forWrite, int timeoutMs) override;
    int Descriptor() const override { return socket; }
    void Close() override;

    // Receive that takes no byte beyond the end of the first line waiting on the socket, so
    // that what follows a plain-text reply stays there for whoever reads next.
    long ReceiveUpToLineEnd(void* buffer, size_t length);

private:
    long ReceiveWith(void* buffer, size_t length, int receiveFlags);

    int socket;
    TransportOwner& owner;
};
