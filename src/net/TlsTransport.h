// SPDX-License-Identifier: MIT
// The TLS part of a stack: a client session of the process-wide context over the part below,
// which carries the bytes unchanged (the socket, or an open proxy tunnel) so that the library
// reads and writes the socket itself.
#pragma once

#include "net/Transport.h"

#include <openssl/ssl.h>

#include <memory>

class ByteChannel;

class TlsTransport : public Transport {
public:
    // The pause of a handshake pass that had nothing to wait for, so that it cannot spin.
    static constexpr int kHandshakePauseMs = 10;

    TlsTransport(std::unique_ptr<Transport> below, TransportOwner& owner);
    ~TlsTransport() override;
    TlsTransport(const TlsTransport&) = delete;
    TlsTransport& operator=(const TlsTransport&) = delete;

    // The session, with the server's host name for the certificate (`server` is the text the
    // user gave, the port being dropped); false with an error recorded.
    [[nodiscard]] bool CreateSession(const wxString& server);
    // Runs the handshake; `channel` must have this part on top of its stack, it waits and
    // records. False with an error recorded, or without one when the run was cancelled.
    [[nodiscard]] bool Handshake(ByteChannel& channel);
    // Partial and moving writes, and retries inside the library, for the session's traffic.
    void EnableSessionModes();
    // The session once created; null otherwise and once closed.
    SSL* Session() const { return ssl; }

    long Send(const void* data, size_t length) override;
    long Receive(void* buffer, size_t length) override;
    bool HasPendingInput() const override;
    int Wait(bool forWrite, int timeoutMs) override { return below->Wait(forWrite, timeoutMs); }
    int Descriptor() const override { return below->Descriptor(); }
    void Close() override;

private:
    void SetServerNameIndication(const wxString& server);
    // `waited` tells whether the pass had anything to wait for.
    [[nodiscard]] bool WaitForHandshake(ByteChannel& channel, bool& waited);
    // Maps a failed library call to a retry (true) or to a recorded error (false). `prefix` is
    // a translated message template such as "Unable to read on $N$: ".
    [[nodiscard]] bool HandleSslError(int result, const wxString& prefix);
    // The library's failed calls of the system: the error queue, or errno.
    [[nodiscard]] bool HandleSyscallError(const wxString& prefix, int savedErrno);

    std::unique_ptr<Transport> below;
    TransportOwner& owner;
    SSL* ssl = nullptr;
    // What the library asked for last; once it asked to read, every later handshake pass waits
    // for input first.
    bool wantRead = false;
    bool wantWrite = false;
};
