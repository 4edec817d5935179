// SPDX-License-Identifier: MIT
#include "net/HostPort.h"

#include <wx/intl.h>

#include <arpa/inet.h>

namespace {

constexpr size_t kMaxPortDigits = 5;
constexpr unsigned long kMaxPort = 65535;
constexpr char kSchemeSeparator[] = "://";

bool Fail(wxString* reason, const wxString& message)
{
    if (reason != nullptr)
        *reason = message;
    return false;
}

bool ParsePort(const wxString& portText, uint16_t& port, wxString* reason)
{
    if (portText.empty())
        return Fail(reason, _("no port after colon (:)"));
    for (wxUniChar c : portText) {
        if (c < '0' || c > '9')
            return Fail(reason, _("port contains non digit characters"));
    }
    unsigned long value = 0;
    if (!portText.ToULong(&value))
        return Fail(reason, _("invalid port number"));
    if (value == 0)
        return Fail(reason, _("port number is 0"));
    if (value > kMaxPort || portText.length() > kMaxPortDigits)
        return Fail(reason, _("port number is greater than allowed"));
    port = static_cast<uint16_t>(value);
    return true;
}

bool IsIpv6Literal(const wxString& text)
{
    in6_addr address{};
    const wxScopedCharBuffer bytes = text.utf8_str();
    return inet_pton(AF_INET6, bytes.data(), &address) == 1;
}

// A host name or IPv4 address: no separators of URLs or of a port, no spaces or controls.
bool IsPlainHost(const wxString& host)
{
    for (wxUniChar c : host) {
        if (c <= ' ' || wxString(":/?#@[]\\\"<>").Find(c) != wxNOT_FOUND)
            return false;
    }
    return true;
}

// "host", "host:port", "[v6]" or "[v6]:port": the host (without brackets), whether it was in
// brackets, and the port text (empty without a port, `hasPort` telling "host:" from "host").
bool SplitAuthority(const wxString& text, wxString& host, bool& bracketed, bool& hasPort, wxString& portText,
                    wxString* reason)
{
    bracketed = text.StartsWith("[");
    wxString rest;
    if (bracketed) {
        const size_t close = text.find(']');
        if (close == wxString::npos)
            return Fail(reason, _("no closing bracket (]) after the IPv6 address"));
        host = text.Mid(1, close - 1);
        rest = text.Mid(close + 1);
        if (!IsIpv6Literal(host))
            return Fail(reason, _("invalid IPv6 address in brackets"));
        if (!rest.empty() && !rest.StartsWith(":"))
            return Fail(reason, _("invalid character after the IPv6 address"));
    } else {
        const size_t colon = text.find(':');
        host = text.Left(colon);
        rest = colon == wxString::npos ? wxString() : text.Mid(colon);
        if (rest.find(':', 1) != wxString::npos)
            return Fail(reason, IsIpv6Literal(text) ? _("an IPv6 address must be written in brackets: [address]:port")
                                                    : _("invalid character in hostname"));
    }
    if (host.empty())
        return Fail(reason, _("no host before colon (:)"));
    if (!bracketed && !IsPlainHost(host))
        return Fail(reason, _("invalid character in hostname"));
    hasPort = rest.StartsWith(":");
    portText = hasPort ? rest.Mid(1) : wxString();
    return true;
}

}  // namespace

bool ParseHostPort(const wxString& text, wxString& host, uint16_t& port, wxString* reason)
{
    if (text.empty())
        return Fail(reason, _("empty string"));
    wxString hostText;
    wxString portText;
    if (text.StartsWith("[")) {
        bool bracketed = false;
        bool hasPort = false;
        if (!SplitAuthority(text, hostText, bracketed, hasPort, portText, reason))
            return false;
        if (!hasPort)
            return Fail(reason, _("no colon (:) found"));
    } else {
        const size_t colon = text.rfind(':');
        if (colon == wxString::npos)
            return Fail(reason, _("no colon (:) found"));
        portText = text.Mid(colon + 1);
        hostText = text.Left(colon);
    }
    uint16_t value = 0;
    if (!ParsePort(portText, value, reason))
        return false;
    if (hostText.empty())
        return Fail(reason, _("no host before colon (:)"));
    if (!text.StartsWith("[") && hostText.find_first_of(": ") != wxString::npos)
        return Fail(reason, _("invalid character in hostname"));
    host = hostText;
    port = value;
    return true;
}

bool SplitServerName(const wxString& server, wxString& host, uint16_t& port, uint16_t defaultPort, wxString* reason)
{
    wxString hostText;
    wxString portText;
    bool bracketed = false;
    bool hasPort = false;
    if (server.empty())
        return Fail(reason, _("empty string"));
    if (!SplitAuthority(server, hostText, bracketed, hasPort, portText, reason))
        return false;
    uint16_t value = defaultPort;
    if (hasPort && !ParsePort(portText, value, reason))
        return false;
    host = hostText;
    port = value;
    return true;
}

bool NormalizeServerName(const wxString& text, wxString& server, wxString* reason)
{
    wxString rest = text;
    rest.Trim(true).Trim(false);
    if (rest.empty()) {
        server.clear();
        return true;
    }
    const size_t scheme = rest.find(kSchemeSeparator);
    if (scheme != wxString::npos) {
        const wxString name = rest.Left(scheme);
        if (name.empty() || !name.IsAscii() || !wxIsalpha(name[0]) ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") !=
                wxString::npos)
            return Fail(reason, _("invalid URL scheme"));
        rest = rest.Mid(scheme + wxStrlen(kSchemeSeparator));
    }
    // What follows the server in a URL: path, query, fragment.
    rest = rest.Left(rest.find_first_of("/?#"));
    // A user (and password) in front of the server.
    const size_t at = rest.rfind('@');
    if (at != wxString::npos)
        rest = rest.Mid(at + 1);
    if (rest.empty())
        return Fail(reason, _("no server name"));
    wxString host;
    wxString portText;
    bool bracketed = false;
    bool hasPort = false;
    if (!SplitAuthority(rest, host, bracketed, hasPort, portText, reason))
        return false;
    uint16_t port = 0;
    if (hasPort && !ParsePort(portText, port, reason))
        return false;
    server = bracketed ? "[" + host + "]" : host;
    if (hasPort)
        server << ":" << static_cast<unsigned>(port);
    return true;
}

wxString ServerHostName(const wxString& text)
{
    wxString server;
    wxString host;
    uint16_t port = 0;
    if (NormalizeServerName(text, server) && SplitServerName(server, host, port, 0))
        return host;
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    return trimmed.BeforeFirst(':');
}
