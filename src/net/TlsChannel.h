// SPDX-License-Identifier: MIT
// The TLS client connection to the configuration server, and the whole way there: directly or
// through the proxy tunnel, resolution and parallel connect, the handshake with the server's
// name, and the decision on its certificate. It builds the byte channel's stack (socket, proxy
// tunnel, TLS) and owns the channel. Runs on the task's worker thread; the certificate
// decision alone crosses to the GUI thread.
#pragma once

#include "net/ByteChannel.h"
#include "net/RunSteps.h"
#include "settings/ConnectionParameters.h"

#include <openssl/ssl.h>

#include <memory>

class SocketTransport;
class TlsTransport;

class TlsChannel {
public:
    static constexpr unsigned kDefaultServerPort = 443;
    static constexpr unsigned kMaxResolvedAddresses = 32;

    explicit TlsChannel(RunContext* task);
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Creates the process-wide TLS context once; false when there is none.
    [[nodiscard]] static bool CreateContext();

    // `server` is a host name, or a host name, a colon and a port (443 when none is given),
    // reached through the proxy `proxy` names, if any. False with an error recorded, or without
    // one when the task was cancelled or the user refused the certificate.
    [[nodiscard]] bool Connect(const wxString& server, const ProxyChoice& proxy = {});

    // The session after a handshake, for the certificate check; null otherwise.
    SSL* Session() const;
    // The server text exactly as Connect got it; empty once closed.
    const wxString& ServerName() const;

    ByteChannel& Channel() { return channel; }
    const ByteChannel& Channel() const { return channel; }

private:
    [[nodiscard]] bool ConnectThroughProxy(const wxString& server, const ProxyChoice& proxy);
    [[nodiscard]] bool ConnectDirectly(const wxString& server);
    // Resolves and connects: the socket to the server or the proxy; null with an error recorded
    // or when cancelled.
    [[nodiscard]] std::unique_ptr<SocketTransport> TcpConnect(const wxString& host, unsigned port, bool isProxy);
    [[nodiscard]] bool TlsConnect();
    [[nodiscard]] bool ReviewServerCertificate();
    bool IsConnected() const { return channel.Socket() >= 0; }

    ByteChannel channel;
    // The TLS part on top of the channel's stack, while the stack is the one Connect built.
    TlsTransport* tls = nullptr;
    wxString serverName;
};
