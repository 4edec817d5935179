// SPDX-License-Identifier: MIT
#include "net/ProxyTunnel.h"

#include "base/Log.h"
#include "net/ByteChannel.h"
#include "net/RunContext.h"

#include <wx/intl.h>

namespace {

constexpr size_t kStatusPrefixLength = 9;  // "HTTP/1.x "

}  // namespace

wxString ProxyTunnel::BuildRequest(const wxString& target, const wxString& authorizationHeader)
{
    wxString request = "CONNECT " + target;
    if (target.Find(':') == wxNOT_FOUND)
        request += ":443";
    return request + " HTTP/1.0\r\n" + authorizationHeader + "\r\n";
}

bool ProxyTunnel::Open(const wxString& target, const wxString& authorizationHeader)
{
    if (task != nullptr)
        task->SetStep(RunStep::kConnectingThroughProxy);
    channel.SetOpenFlag(true);
    if (!channel.WriteString(BuildRequest(target, authorizationHeader)) || !channel.Flush())
        return false;
    wxString status;
    if (!ReadStatus(status))
        return false;
    if (status.StartsWith("407")) {
        Challenge challenge = Challenge::None;
        return ReadHeaders(&challenge) && AskForCredentials(challenge);
    }
    if (status.StartsWith("200")) {
        if (!ReadHeaders(nullptr))
            return false;
        LogPrintf("Connected through proxy\n");
        channel.SetOpenFlag(false);
        return true;
    }
    channel.SetError(kErrorServer, _("Proxy server has refused connection: ") + status, false);
    return false;
}

bool ProxyTunnel::ReadStatus(wxString& status)
{
    const wxString line = channel.ReadLine(false);
    if (!line.StartsWith("HTTP/1.0 ") && !line.StartsWith("HTTP/1.1 ")) {
        // A failed read has recorded its own cause already.
        if ((channel.Flags() & ByteChannel::IO_OPEN) != 0)
            channel.SetError(kErrorServer, _("Proxy server has not sent an HTTP reply"), false);
        return false;
    }
    status = line.Mid(kStatusPrefixLength);
    LogPrintfWide("Proxy HTTP reply: %s\n", status);
    return true;
}

bool ProxyTunnel::ReadHeaders(Challenge* challenge)
{
    for (;;) {
        const wxString line = channel.ReadLine(false);
        if (line.empty())
            return (channel.Flags() & ByteChannel::IO_OPEN) != 0;
        LogPrintfWide("PX-header: %s\n", line);
        const wxString lower = line.Lower();
        if (challenge != nullptr && lower.StartsWith("proxy-authenticate: ")) {
            if (lower.Find("basic") != wxNOT_FOUND)
                *challenge = Challenge::Basic;
            else if (*challenge == Challenge::None)
                *challenge = Challenge::OtherSchemes;
        }
    }
}

bool ProxyTunnel::AskForCredentials(Challenge challenge)
{
    if (challenge == Challenge::OtherSchemes) {
        channel.SetError(kErrorServer, wxString::Format(_("Proxy does not support %s authentication"), "basic"),
                         false);
        return false;
    }
    if (task != nullptr)
        task->RequestProxyCredentials(wxString());
    return false;
}
