// SPDX-License-Identifier: MIT
// The TLS client channel to the configuration server, and the whole way there: directly or
// through the proxy tunnel, resolution and parallel connect, the handshake with the server's
// name, and the decision on its certificate. Runs on the task's worker thread; the certificate
// decision alone crosses to the GUI thread.
#pragma once

#include "net/ByteChannel.h"
#include "net/RunSteps.h"
#include "settings/ConnectionParameters.h"

#include <openssl/ssl.h>

#include <cstdint>

class TlsChannel : public ByteChannel {
public:

    static constexpr unsigned kDefaultServerPort = 443;
    static constexpr unsigned kMaxResolvedAddresses = 32;
    // The pause of a handshake pass that had nothing to wait for, so that it cannot spin.
    static constexpr int kHandshakePauseMs = 10;

    explicit TlsChannel(RunContext* task);
    ~TlsChannel() override;

    // Creates the process-wide TLS context once; false when there is none.
    [[nodiscard]] static bool CreateContext();

    // `server` is a host name, or a host name, a colon and a port (443 when none is given),
    // reached through the proxy `proxy` names, if any. False with an error recorded, or without
    // one when the task was cancelled or the user refused the certificate.
    [[nodiscard]] bool Connect(const wxString& server, const ProxyChoice& proxy = {});

    // The session after a handshake, for the certificate check; null otherwise.
    SSL* Session() const { return ssl; }
    // The server text exactly as Connect got it; empty once closed.
    const wxString& ServerName() const { return serverName; }

protected:
    [[nodiscard]] bool TcpConnect(const wxString& host, unsigned port, bool isProxy);
    [[nodiscard]] bool TlsConnect();
    // Maps a failed library call to a retry (true) or to a recorded error (false). `prefix` is
    // a translated message template such as "Unable to read on $N$: ".
    [[nodiscard]] bool HandleSslError(int result, const wxString& prefix);
    void SetServerNameIndication();

    long Send(const void* data, size_t length) override;
    long Receive(void* buffer, size_t length) override;
    bool HasPendingInput() override;
    void Close() override;

private:
    [[nodiscard]] bool ConnectThroughProxy(const wxString& server, const ProxyChoice& proxy);
    [[nodiscard]] bool ConnectDirectly(const wxString& server);
    [[nodiscard]] bool CreateSession();
    [[nodiscard]] bool Handshake();
    // `waited` tells whether the pass had anything to wait for.
    [[nodiscard]] bool WaitForHandshake(bool& waited);
    [[nodiscard]] bool ReviewServerCertificate();
    void EnableSessionModes();
    // The library's failed calls of the system: the error queue, or errno.
    [[nodiscard]] bool HandleSyscallError(const wxString& prefix, int savedErrno);

    SSL* ssl = nullptr;
    wxString serverName;
};
