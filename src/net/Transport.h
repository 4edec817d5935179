// SPDX-License-Identifier: MIT
// One part of the stack under a byte channel: the socket at the bottom, then, when a proxy is
// in the way, its tunnel, then TLS. Every part moves bytes for whatever sits above it and hands
// its failures to the owner of the stack, which records them, shows them and closes the stack.
#pragma once

#include "net/ErrorClass.h"

#include <wx/string.h>

#include <cstddef>

// What the parts of a stack need of the channel that owns it.
class TransportOwner {
public:
    virtual ~TransportOwner() = default;
    // Records a failure and closes the stack. `messageTemplate` may name the connection ($N$)
    // and the system's error ($E$, read from errno as it is when this is called).
    virtual void Fail(ErrorClass errorClass, const wxString& messageTemplate) = 0;
    virtual bool IsCancelled() const = 0;
};

class Transport {
public:
    virtual ~Transport() = default;

    // > 0: bytes moved; 0: would block or interrupted; -1: failed, the failure reported.
    virtual long Send(const void* data, size_t length) = 0;
    virtual long Receive(void* buffer, size_t length) = 0;
    // Input this part holds already: readable without waiting for the socket.
    virtual bool HasPendingInput() const = 0;
    // One wait of at most `timeoutMs` for the socket to take or give bytes: > 0 ready, 0 timed
    // out, < 0 failed with errno set.
    virtual int Wait(bool forWrite, int timeoutMs) = 0;
    // The socket at the bottom of the stack; -1 once closed.
    virtual int Descriptor() const = 0;
    virtual void Close() = 0;
    // Added to the message of every failure recorded while this part is on top of the stack.
    virtual wxString ErrorDetail() const { return {}; }
};
