// SPDX-License-Identifier: MIT
// The way to the server: through the proxy's tunnel or directly, then the TLS handshake.
#include "base/Log.h"
#include "net/HostPort.h"
#include "net/ProxyChoiceRules.h"
#include "net/ProxyTunnel.h"
#include "net/RunContext.h"
#include "net/TlsChannel.h"

#include <wx/intl.h>

#include <cerrno>

bool TlsChannel::Connect(const wxString& server, const ProxyChoice& proxy)
{
    // A channel connected again lets go of its earlier session and socket first.
    if (ssl != nullptr || socket >= 0)
        Close();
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
        SetError(kErrorLocal, _("Invalid proxy parameters"), false);
        return false;
    }
    LogPrintfWide("Proxy Connect: %s:%u\n", host, static_cast<unsigned>(port));
    if (!TcpConnect(host, port, true))
        return false;
    ProxyTunnel tunnel(*this, task);
    return tunnel.Open(server, ProxyAuthorizationHeader(proxy));
}

bool TlsChannel::ConnectDirectly(const wxString& server)
{
    wxString host;
    uint16_t port = 0;
    wxString reason;
    if (!SplitServerName(server, host, port, kDefaultServerPort, &reason)) {
        SetError(kErrorLocal, _("Invalid server name: ") + reason, false);
        return false;
    }
    return TcpConnect(host, port, false);
}

bool TlsChannel::TcpConnect(const wxString& host, unsigned port, bool isProxy)
{
    LogPrintfWide("Connecting to %s:%u [%s]\n", host, port, isProxy ? "proxy" : "server");
    if (port == 0) {
        SetError(kErrorLocal, wxString::Format(_("Invalid TCP port %u"), port), false);
        return false;
    }
    if (task != nullptr)
        task->SetStep(isProxy ? RunStep::kResolvingProxy : RunStep::kResolvingServer);
    AddressEntry entries[kMaxResolvedAddresses];
    unsigned count = 0;
    if (!Resolve(host, port, entries, kMaxResolvedAddresses, count))
        return false;
    LogPrintf("Connecting...\n");
    if (task != nullptr)
        task->SetStep(isProxy ? RunStep::kConnectingThroughProxy : RunStep::kConnectingServer);
    if (!QuickConnect(wxString::Format("%s:%u", host, port), entries, count))
        return false;
    LogPrintf("TCP connection succeded\n");
    return true;
}
