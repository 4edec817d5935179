// SPDX-License-Identifier: MIT
#include "net/TlsChannel.h"

#include "base/Log.h"
#include "net/CertificateTrust.h"
#include "net/HostPort.h"
#include "net/RunContext.h"
#include "net/SslContext.h"

#include <openssl/err.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

int ClampedLength(size_t length)
{
    return static_cast<int>(std::min<size_t>(length, INT_MAX));
}

}  // namespace

TlsChannel::TlsChannel(RunContext* task) : ByteChannel(task, "SSL connection")
{
    if (!CreateContext())
        LogPrintf("No SSL context\n");
}

TlsChannel::~TlsChannel()
{
    Close();
}

bool TlsChannel::CreateContext()
{
    return SslContext::Create();
}

bool TlsChannel::TlsConnect()
{
    if (!SslContext::Exists()) {
        SetError(kErrorLocal, _("Unable to create a SSL context"), false);
        return false;
    }
    if (task != nullptr)
        task->SetStep(RunStep::kEstablishingSsl);
    if (!CreateSession())
        return false;
    SetServerNameIndication();
    if (!Handshake())
        return false;
    if (!ReviewServerCertificate()) {
        // Whoever refused has told the user why; an untrusted session must not stay usable.
        Close();
        return false;
    }
    LogPrintf("SSL connection succeded\n");
    EnableSessionModes();
    flags |= IO_OPEN;
    return true;
}

bool TlsChannel::CreateSession()
{
    ssl = SslContext::NewSession();
    if (ssl == nullptr) {
        SetError(kErrorLocal, _("Unable to create a new SSL connection"), false);
        return false;
    }
    SSL_set_fd(ssl, socket);
    return true;
}

bool TlsChannel::Handshake()
{
    for (;;) {
        ERR_clear_error();
        const int result = SSL_connect(ssl);
        if (result > 0)
            return true;
        if (!HandleSslError(result, _("Unable to establish the SSL connection: ")))
            return false;
        bool waited = false;
        if (!WaitForHandshake(waited) || IsCancelled()) {
            if (IsCancelled()) {
                LogPrintf("SSL handshake cancelled\n");
                Close();
            }
            return false;
        }
        // After a wait the socket is ready: pausing as well would only add to every round trip
        // of the handshake.
        if (!waited)
            wxMilliSleep(kHandshakePauseMs);
    }
}

// Once the library asked to read, every later pass waits for input first: the flags are not
// cleared during the handshake.
bool TlsChannel::WaitForHandshake(bool& waited)
{
    waited = (flags & (IO_WANT_READ | IO_WANT_WRITE)) != 0;
    if ((flags & IO_WANT_READ) != 0)
        return WaitForRead();
    if ((flags & IO_WANT_WRITE) != 0)
        return WaitForWrite();
    return true;
}

bool TlsChannel::ReviewServerCertificate()
{
    return task != nullptr ? task->AskCertificateDecision(*this) : DecideCertificateWithoutUser(*this);
}

void TlsChannel::EnableSessionModes()
{
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE);
    SSL_set_mode(ssl, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_mode(ssl, SSL_MODE_AUTO_RETRY);
}

void TlsChannel::SetServerNameIndication()
{
    wxString host;
    uint16_t port = 0;
    if (!SplitServerName(serverName, host, port, kDefaultServerPort))
        return;
    LogPrintfWide("Setting TLS ServerName to '%s'\n", host);
    const wxCharBuffer name = host.mb_str(wxConvLocal);
    if (name.data() == nullptr || SSL_set_tlsext_host_name(ssl, name.data()) != 1)
        LogPrintf("Unable to set tlsext_host_name\n");
}

long TlsChannel::Send(const void* data, size_t length)
{
    if (ssl == nullptr)
        return ByteChannel::Send(data, length);
    ERR_clear_error();
    const int result = SSL_write(ssl, data, ClampedLength(length));
    if (result > 0)
        return result;
    if (result < 0)
        return HandleSslError(result, _("Unable to write on $N$: ")) ? 0 : -1;
    SetError(kErrorServer, _("SSL socket has been closed"), false);
    return -1;
}

long TlsChannel::Receive(void* buffer, size_t length)
{
    // Before the handshake only the proxy speaks: taking no byte beyond its reply leaves the
    // server's first handshake byte on the socket, where the library reads it.
    if (ssl == nullptr)
        return ReceiveUpToLineEnd(buffer, length);
    ERR_clear_error();
    const int result = SSL_read(ssl, buffer, ClampedLength(length));
    if (result > 0)
        return result;
    if (result < 0)
        return HandleSslError(result, _("Unable to read on $N$: ")) ? 0 : -1;
    SetError(kErrorServer, _("SSL socket has been closed"), false);
    return -1;
}

bool TlsChannel::HasPendingInput()
{
    return ssl != nullptr && SSL_pending(ssl) > 0;
}

void TlsChannel::Close()
{
    if (ssl != nullptr) {
        LogPrintf("Shutdown SSL cnx\n");
        // The peer's answer is not awaited; a session that failed refuses this by itself.
        SSL_shutdown(ssl);
        SSL_free(ssl);
        ssl = nullptr;
        ERR_clear_error();
    }
    if (socket >= 0) {
        LogPrintf("Closing socket %d\n", socket);
        ::close(socket);
        socket = -1;
    }
    flags = 0;
    serverName.clear();
}
