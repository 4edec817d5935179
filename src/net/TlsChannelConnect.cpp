// SPDX-License-Identifier: MIT
// The way to the server: through the proxy's tunnel or directly, then the TLS handshake.
#include "base/Log.h"
#include "net/HostPort.h"
#include "net/NameResolution.h"
#include "net/ParallelConnect.h"
#include "net/ProxyChoiceRules.h"
#include "net/ProxyTunnel.h"
#include "net/RunContext.h"
#include "net/SocketTransport.h"
#include "net/TlsChannel.h"

#include <wx/intl.h>

#include <cerrno>

// A channel connected again first drops its whole old stack: adopting nothing empties it, and
// `tls` is cleared because it pointed into that stack. The server text is kept only once the
// socket or tunnel is up, just before the handshake that needs it.
bool TlsChannel::Connect(const wxString& server, const ProxyChoice& proxy)
{
    // A channel connected again lets go of its earlier session and socket first.
    channel.Close();
    channel.Adopt(nullptr, false);
    tls = nullptr;
    const bool reached = proxy.InUse() ? ConnectThroughProxy(server, proxy) : ConnectDirectly(server);
    if (!reached)
        return false;
    serverName = server;
    return TlsConnect();
}

bool TlsChannel::ConnectThroughProxy(const wxString& server, const ProxyChoice& proxy)
{
    wxString host;
    uint16_t port = 0;
    if (!ProxyHostPort(proxy, host, port)) {
        channel.SetError(ErrorClass::Local, _("Invalid proxy parameters"), false);
        return false;
    }
    // Only the proxy's host and port appear in the log; the authorization header built from the
    // choice is never logged.
    LogPrintfWide("Proxy Connect: %s:%u\n", host, static_cast<unsigned>(port));
    std::unique_ptr<SocketTransport> toProxy = TcpConnect(host, port, true);
    if (toProxy == nullptr)
        return false;
    // The reference is taken before the move, since once adopted the tunnel is reachable only
    // through the channel, which now owns it and keeps the reference valid.
    auto tunnel = std::make_unique<ProxyTunnel>(std::move(toProxy));
    ProxyTunnel& opening = *tunnel;
    channel.Adopt(std::move(tunnel), false);
    // The tunnel opens over the adopted stack, so any failure it reports lands on the channel with
    // the tunnel on top. The proxy is handed the server text as the user gave it.
    return opening.Open(channel, server, ProxyAuthorizationHeader(proxy));
}

bool TlsChannel::ConnectDirectly(const wxString& server)
{
    wxString host;
    uint16_t port = 0;
    wxString reason;
    // With no port in the text the port becomes 443, so "example.org" connects to port 443 and
    // "example.org:8443" to 8443.
    if (!SplitServerName(server, host, port, kDefaultServerPort, &reason)) {
        channel.SetError(ErrorClass::Local, _("Invalid server name: ") + reason, false);
        return false;
    }
    std::unique_ptr<SocketTransport> toServer = TcpConnect(host, port, false);
    if (toServer == nullptr)
        return false;
    channel.Adopt(std::move(toServer), false);
    return true;
}

std::unique_ptr<SocketTransport> TlsChannel::TcpConnect(const wxString& host, unsigned port, bool isProxy)
{
    LogPrintfWide("Connecting to %s:%u [%s]\n", host, port, isProxy ? "proxy" : "server");
    // Port 0 can reach this point from either the proxy's parameters or the server text, and is
    // refused before any resolution is attempted.
    if (port == 0) {
        channel.SetError(ErrorClass::Local, wxString::Format(_("Invalid TCP port %u"), port), false);
        return nullptr;
    }
    // Without a task, the progress steps are skipped but the connection still proceeds.
    RunContext* task = channel.Task();
    if (task != nullptr)
        task->SetStep(isProxy ? RunStep::ResolvingProxy : RunStep::ResolvingServer);
    AddressEntry entries[kMaxResolvedAddresses];
    unsigned count = 0;
    char reason[128] = "";
    // At most 32 addresses are kept; `count` tells how many of `entries` were filled.
    if (!ResolveHost(host.mb_str(), port, entries, kMaxResolvedAddresses, count, reason, sizeof reason)) {
        channel.SetError(ErrorClass::Server,
                         wxString::Format(_("Unable to resolve %s: %s"), host, wxString(reason, wxConvLocal)), false);
        return nullptr;
    }
    LogPrintf("Connecting...\n");
    if (task != nullptr)
        task->SetStep(isProxy ? RunStep::ConnectingThroughProxy : RunStep::ConnectingServer);
    // Every resolved address is tried in parallel; a negative socket means none connected. The
    // caller then returns null, and the channel holds any error the attempt recorded.
    const int socket =
        ParallelConnect(wxString::Format("%s:%u", host, port), std::span(entries, count), channel).Run();
    if (socket < 0)
        return nullptr;
    LogPrintf("TCP connection succeded\n");
    // The new part takes the socket and reports its failures to the channel.
    return std::make_unique<SocketTransport>(socket, channel);
}
