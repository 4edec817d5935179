// SPDX-License-Identifier: MIT
#include "net/TlsChannel.h"

#include "base/Log.h"
#include "net/CertificateTrust.h"
#include "net/RunContext.h"
#include "net/SslContext.h"
#include "net/TlsTransport.h"

#include <wx/intl.h>

// The shared context is created eagerly; a failure is only logged here, and TlsConnect reports it
// to the user.
TlsChannel::TlsChannel(RunContext* task) : channel(task, "SSL connection")
{
    if (!CreateContext())
        LogPrintf("No SSL context\n");
}

TlsChannel::~TlsChannel() = default;

bool TlsChannel::CreateContext()
{
    return SslContext::Create();
}

SSL* TlsChannel::Session() const
{
    // Null before TlsConnect, and whenever something other than this TLS layer is on top of the
    // stack.
    return tls != nullptr && channel.Stack() == tls ? tls->Session() : nullptr;
}

const wxString& TlsChannel::ServerName() const
{
    static const wxString kNone;
    // Nothing is reported until the channel is connected, whatever name the session was created
    // with.
    return IsConnected() ? serverName : kNone;
}

bool TlsChannel::TlsConnect()
{
    if (!SslContext::Exists()) {
        channel.SetError(ErrorClass::Local, _("Unable to create a SSL context"), false);
        return false;
    }
    if (channel.Task() != nullptr)
        channel.Task()->SetStep(RunStep::EstablishingSsl);
    // Release hands over the current stack (the socket or the proxy tunnel) to the TLS layer, and
    // Adopt puts that layer on top. `tls` keeps a raw pointer to the layer for Session.
    auto session = std::make_unique<TlsTransport>(channel.Release(), channel);
    tls = session.get();
    channel.Adopt(std::move(session), false);
    if (!tls->CreateSession(serverName) || !tls->Handshake(channel))
        return false;
    if (!ReviewServerCertificate()) {
        // Whoever refused has told the user why; an untrusted session must not stay usable.
        channel.Close();
        return false;
    }
    LogPrintf("SSL connection succeded\n");
    // Session modes are enabled, and the channel opened to the caller's bytes, only after the
    // certificate has been accepted.
    tls->EnableSessionModes();
    channel.SetOpen(true);
    return true;
}

bool TlsChannel::ReviewServerCertificate()
{
    RunContext* task = channel.Task();
    // Without a task, the decision is made the way the default RunContext makes it.
    return task != nullptr ? task->AskCertificateDecision(*this) : DecideCertificateWithoutUser(*this);
}
