// SPDX-License-Identifier: MIT
// The proxy's tunnel as a part of a stack: the HTTP/1.0 CONNECT exchange on a socket connected
// to the proxy turns it into a way to the server; from then on the bytes pass unchanged.
#pragma once

#include "base/SensitiveValue.h"
#include "net/SocketTransport.h"

#include <wx/string.h>

#include <memory>

class ByteChannel;

class ProxyTunnel : public Transport {
public:
    explicit ProxyTunnel(std::unique_ptr<SocketTransport> toProxy) : proxy(std::move(toProxy)) {}

    // The exchange; `channel` must have this tunnel on top of its stack. `target` is the server
    // as the user gave it; ":443" is added when it names no port. False when the tunnel could
    // not be opened: either an error is recorded on the channel, or its task was asked for
    // proxy credentials. Leaves the channel closed to the caller's bytes either way: the TLS
    // handshake opens it.
    [[nodiscard]] bool Open(ByteChannel& channel, const wxString& target, const SensitiveValue& authorizationHeader);
    bool IsEstablished() const { return established; }

    // The request as sent: "CONNECT host:port HTTP/1.0", the authorization line if any, and
    // an empty line.
    static SensitiveValue BuildRequest(const wxString& target, const SensitiveValue& authorizationHeader);
    // What the task is told when the proxy answers 407 to a request that carried credentials.
    static wxString ProxyRefusedCredentials();

    long Send(const void* data, size_t length) override { return proxy->Send(data, length); }
    // Until the tunnel stands, no byte beyond the end of the proxy's line is taken: what follows
    // its reply is the server's, for the part above.
    long Receive(void* buffer, size_t length) override
    {
        return established ? proxy->Receive(buffer, length) : proxy->ReceiveUpToLineEnd(buffer, length);
    }
    bool HasPendingInput() const override { return false; }
    int Wait(bool forWrite, int timeoutMs) override { return proxy->Wait(forWrite, timeoutMs); }
    int Descriptor() const override { return proxy->Descriptor(); }
    void Close() override { proxy->Close(); }

private:
    enum class Challenge { None, Basic, OtherSchemes };

    bool Exchange(ByteChannel& channel, const wxString& target, const SensitiveValue& authorizationHeader);
    bool SendRequest(ByteChannel& channel, const SensitiveValue& request);
    bool ReadStatus(ByteChannel& channel, wxString& status);
    // Reads header lines up to the empty line; false when the connection failed.
    bool ReadHeaders(ByteChannel& channel, Challenge* challenge);
    bool AskForCredentials(ByteChannel& channel, Challenge challenge, bool credentialsSent);

    std::unique_ptr<SocketTransport> proxy;
    bool established = false;
};
