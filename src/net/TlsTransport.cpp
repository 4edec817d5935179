// SPDX-License-Identifier: MIT
#include "net/TlsTransport.h"

#include "base/Log.h"
#include "net/ByteChannel.h"
#include "net/ErrorClass.h"
#include "net/HostPort.h"
#include "net/SslContext.h"

#include <openssl/err.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <algorithm>
#include <climits>

namespace {

constexpr unsigned kDefaultServerPort = 443;

// The library takes int lengths; a longer request is cut to INT_MAX and the caller sees a partial
// count.
int ClampedLength(size_t length)
{
    return static_cast<int>(std::min<size_t>(length, INT_MAX));
}

}  // namespace

TlsTransport::TlsTransport(std::unique_ptr<Transport> lower, TransportOwner& channelOwner)
    : below(std::move(lower)), owner(channelOwner)
{
}

TlsTransport::~TlsTransport()
{
    Close();
}

bool TlsTransport::CreateSession(const wxString& server)
{
    // The session comes from the process-wide context, so CreateContext must have succeeded
    // earlier.
    ssl = SslContext::NewSession();
    if (ssl == nullptr) {
        owner.Fail(ErrorClass::Local, _("Unable to create a new SSL connection"));
        return false;
    }
    // The library reads and writes the bottom socket directly, bypassing the Send and Receive of
    // the part below.
    SSL_set_fd(ssl, below->Descriptor());
    SetServerNameIndication(server);
    return true;
}

void TlsTransport::SetServerNameIndication(const wxString& server)
{
    wxString host;
    uint16_t port = 0;
    // Text that cannot be split sends no server name; the handshake still goes ahead.
    if (!SplitServerName(server, host, port, kDefaultServerPort))
        return;
    LogPrintfWide("Setting TLS ServerName to '%s'\n", host);
    const wxCharBuffer name = host.mb_str(wxConvLocal);
    // A failed name is only logged, and the session is used without it.
    if (name.data() == nullptr || SSL_set_tlsext_host_name(ssl, name.data()) != 1)
        LogPrintf("Unable to set tlsext_host_name\n");
}

bool TlsTransport::Handshake(ByteChannel& channel)
{
    for (;;) {
        // The queue is emptied before each call so SSL_get_error judges this call alone.
        ERR_clear_error();
        const int result = SSL_connect(ssl);
        if (result > 0)
            return true;
        if (!HandleSslError(result, _("Unable to establish the SSL connection: ")))
            return false;
        bool waited = false;
        // On cancellation the channel closes the stack, so nothing is left half open.
        if (!WaitForHandshake(channel, waited) || channel.IsCancelled()) {
            if (channel.IsCancelled()) {
                LogPrintf("SSL handshake cancelled\n");
                channel.Close();
            }
            return false;
        }
        // After a wait the socket is ready: pausing as well would only add to every round trip
        // of the handshake.
        if (!waited)
            wxMilliSleep(kHandshakePauseMs);
    }
}

bool TlsTransport::WaitForHandshake(ByteChannel& channel, bool& waited)
{
    // When both flags are set, the read wait wins.
    waited = wantRead || wantWrite;
    if (wantRead)
        return channel.WaitForRead();
    if (wantWrite)
        return channel.WaitForWrite();
    return true;
}

void TlsTransport::EnableSessionModes()
{
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE);
    SSL_set_mode(ssl, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_mode(ssl, SSL_MODE_AUTO_RETRY);
}

long TlsTransport::Send(const void* data, size_t length)
{
    // Before a session exists and after Close, bytes pass to the part below unchanged.
    if (ssl == nullptr)
        return below->Send(data, length);
    ERR_clear_error();
    const int result = SSL_write(ssl, data, ClampedLength(length));
    if (result > 0)
        return result;
    // A retryable error returns 0, the would-block answer of the Transport contract; any other
    // failure has been recorded and returns -1.
    if (result < 0)
        return HandleSslError(result, _("Unable to write on $N$: ")) ? 0 : -1;
    // A zero result means the TLS connection ended.
    owner.Fail(ErrorClass::Server, _("SSL socket has been closed"));
    return -1;
}

long TlsTransport::Receive(void* buffer, size_t length)
{
    if (ssl == nullptr)
        return below->Receive(buffer, length);
    ERR_clear_error();
    const int result = SSL_read(ssl, buffer, ClampedLength(length));
    if (result > 0)
        return result;
    if (result < 0)
        return HandleSslError(result, _("Unable to read on $N$: ")) ? 0 : -1;
    owner.Fail(ErrorClass::Server, _("SSL socket has been closed"));
    return -1;
}

bool TlsTransport::HasPendingInput() const
{
    // Decrypted bytes buffered inside the library do not show as socket readiness, so they are
    // reported here.
    return ssl != nullptr && SSL_pending(ssl) > 0;
}

void TlsTransport::Close()
{
    if (ssl != nullptr) {
        LogPrintf("Shutdown SSL cnx\n");
        // The peer's answer is not awaited; a session that failed refuses this by itself.
        SSL_shutdown(ssl);
        // Shutdown comes before the free and before the part below closes, so the socket still
        // exists for the shutdown message.
        SSL_free(ssl);
        ssl = nullptr;
        ERR_clear_error();
    }
    wantRead = false;
    wantWrite = false;
    // The part below is closed even when there was never a session.
    below->Close();
}
