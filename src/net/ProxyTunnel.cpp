// SPDX-License-Identifier: MIT
#include "net/ProxyTunnel.h"

#include "base/Log.h"
#include "net/ByteChannel.h"
#include "net/RunContext.h"

#include <wx/intl.h>

namespace {

// "HTTP/1.1 407 Proxy Authentication Required" minus these 9 characters leaves "407 Proxy
// Authentication Required", the text the status checks and messages use.
constexpr size_t kStatusPrefixLength = 9;  // "HTTP/1.x "

wxString NoHttpReply()
{
    return _("Proxy server has not sent an HTTP reply");
}

}  // namespace

wxString ProxyTunnel::ProxyRefusedCredentials()
{
    return _("The proxy refused the user name and password.");
}

// For a target "srv" the request is "CONNECT srv:443 HTTP/1.0\r\n", then the header line, which
// ends in its own CRLF, then "\r\n". The final CRLF is the empty line that closes the request. It
// is built as a SensitiveValue because it carries the token.
SensitiveValue ProxyTunnel::BuildRequest(const wxString& target, const SensitiveValue& authorizationHeader)
{
    wxString line = "CONNECT " + target;
    if (target.Find(':') == wxNOT_FOUND)
        line += ":443";
    SensitiveValue request;
    request.AppendText(line + " HTTP/1.0\r\n", false);
    request.AppendValue(authorizationHeader, false);
    request.AppendText("\r\n", false);
    return request;
}

// The channel is opened only so its reads and writes work during the exchange, and closed again
// whatever the outcome. `established` is set before that, so Receive switches from line-bounded to
// plain reads once the tunnel stands.
bool ProxyTunnel::Open(ByteChannel& channel, const wxString& target, const SensitiveValue& authorizationHeader)
{
    if (channel.Task() != nullptr)
        channel.Task()->SetStep(RunStep::ConnectingThroughProxy);
    channel.SetOpen(true);
    established = Exchange(channel, target, authorizationHeader);
    channel.SetOpen(false);
    return established;
}

bool ProxyTunnel::Exchange(ByteChannel& channel, const wxString& target, const SensitiveValue& authorizationHeader)
{
    if (!SendRequest(channel, BuildRequest(target, authorizationHeader)))
        return false;
    wxString status;
    if (!ReadStatus(channel, status))
        return false;
    const bool credentialsSent = !authorizationHeader.IsEmpty();
    // Some proxies (tinyproxy 1.11) refuse the credentials sent with 401 instead of 407.
    if (status.StartsWith("407") || (credentialsSent && status.StartsWith("401"))) {
        Challenge challenge = Challenge::None;
        // The rest of the reply is read before the task is told. AskForCredentials always returns
        // false, so a challenge ends this run.
        return ReadHeaders(channel, &challenge) && AskForCredentials(channel, challenge, credentialsSent);
    }
    if (status.StartsWith("200")) {
        // Headers must be read up to the empty line so the TLS handshake starts exactly at the
        // server's first byte.
        if (!ReadHeaders(channel, nullptr))
            return false;
        LogPrintf("Connected through proxy\n");
        return true;
    }
    // Any other status, for example "403 Forbidden", is shown to the user after the fixed text.
    channel.SetError(ErrorClass::Server, _("Proxy server has refused connection: ") + status, false);
    return false;
}

bool ProxyTunnel::SendRequest(ByteChannel& channel, const SensitiveValue& request)
{
    // The masked request is unmasked only for this write. Write and then Flush must both succeed
    // for the request to count as sent.
    const SensitiveValue clear = request.UnmaskedCopy();
    const std::span<const unsigned char> bytes = clear.ClearBytes();
    return channel.Write(bytes.data(), bytes.size()) && channel.Flush();
}

bool ProxyTunnel::ReadStatus(ByteChannel& channel, wxString& status)
{
    const wxString line = channel.ReadLine(false, ErrorClass::Server, NoHttpReply());
    // Both a non-HTTP first line and a failed read land here; only the channel's open state tells
    // them apart.
    if (!line.StartsWith("HTTP/1.0 ") && !line.StartsWith("HTTP/1.1 ")) {
        // A failed read has recorded its own cause already.
        if (channel.IsOpen())
            channel.SetError(ErrorClass::Server, NoHttpReply(), false);
        return false;
    }
    status = line.Mid(kStatusPrefixLength);
    LogPrintfWide("Proxy HTTP reply: %s\n", status);
    return true;
}

bool ProxyTunnel::ReadHeaders(ByteChannel& channel, Challenge* challenge)
{
    for (;;) {
        const wxString line = channel.ReadLine(false, ErrorClass::Server, NoHttpReply());
        // An empty line ends the headers, but a failed read also returns empty text, hence the
        // open and cancel checks.
        if (line.empty())
            return channel.IsOpen() && !channel.IsCancelled();
        LogPrintfWide("PX-header: %s\n", line);
        const wxString lower = line.Lower();
        // Header names are compared in lower case. Any header offering Basic wins, whatever came
        // before; another scheme is recorded only while nothing was seen. Without any such header,
        // the challenge stays None and the user is still asked.
        if (challenge != nullptr && lower.StartsWith("proxy-authenticate: ")) {
            if (lower.Find("basic") != wxNOT_FOUND)
                *challenge = Challenge::Basic;
            else if (*challenge == Challenge::None)
                *challenge = Challenge::OtherSchemes;
        }
    }
}

// Only a proxy that offered no Basic scheme ends in an error; None and Basic both lead to the
// question.
bool ProxyTunnel::AskForCredentials(ByteChannel& channel, Challenge challenge, bool credentialsSent)
{
    if (challenge == Challenge::OtherSchemes) {
        channel.SetError(ErrorClass::Server, wxString::Format(_("Proxy does not support %s authentication"), "basic"),
                         false);
        return false;
    }
    // A cancelled run asks nothing of the user.
    RunContext* task = channel.Task();
    if (task != nullptr && !task->IsCancelled())
        task->RequestProxyCredentials(credentialsSent ? ProxyRefusedCredentials() : wxString());
    return false;
}
