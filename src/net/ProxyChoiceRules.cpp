// SPDX-License-Identifier: MIT
#include "net/ProxyChoiceRules.h"

#include "base/Base64.h"
#include "base/Log.h"
#include "base/SecretText.h"
#include "base/SecureBuffer.h"
#include "base/UrlPasswords.h"
#include "net/HostPort.h"
#include "net/ProxyAddress.h"
#include "net/SystemProxy.h"

#include <wx/intl.h>
#include <wx/strconv.h>

#include <vector>

bool CheckProxyHostPort(const wxString& text, wxString* reason)
{
    ProxyAddress address;
    return ParseProxyAddress(text, address, reason);
}

wxString DiscoverProxyFor(const wxString& server, unsigned timeoutMs)
{
    const wxString url = server.empty() ? wxString() : wxString::Format("https://%s/", server);
    wxString proxy = SystemProxyFor(url, timeoutMs);
    // Only the host part tells whether a port is named: "user:password@host" names none.
    if (!proxy.empty() && proxy.AfterLast('@').Find(':') == wxNOT_FOUND)
        proxy << ":" << static_cast<unsigned>(kDefaultHttpProxyPort);
    return proxy;
}

namespace {

// The proxy automatic mode finds for `server`: none (an empty address) or one that parses.
bool DiscoverProxyAddress(const wxString& server, ProxyAddress& address, wxString* reason)
{
    wxString found = DiscoverProxyFor(server, kAutomaticProxyTimeoutMs);
    LogPrintfWide("SetProxy Proxy for '%s' = '%s'", server, HideProxyPassword(found));
    const bool usable = found.empty() || ParseProxyAddress(found, address, reason);
    if (!usable && reason != nullptr)
        *reason = wxString::Format(_("the system's proxy '%s': %s"), HideProxyPassword(found), *reason);
    WipeText(found);
    return usable;
}

}  // namespace

bool ChooseProxy(ProxyChoice& choice, ProxyMode mode, const wxString& value, const wxString& server, wxString* reason)
{
    ProxyAddress address;
    if (mode == ProxyMode::Manual && !ParseProxyAddress(value, address, reason))
        return false;
    if (mode == ProxyMode::Automatic) {
        if (!value.empty())
            return false;
        if (!DiscoverProxyAddress(server, address, reason))
            return false;
    }
    const bool takeCredentials =
        address.HasCredentials() && (mode == ProxyMode::Manual || choice.basicToken.IsEmpty());
    if (takeCredentials)
        SetProxyCredentials(choice, address.user, address.password);
    choice.mode = mode;
    choice.hostPort = address.hostPort;
    return true;
}

bool ProxyHostPort(const ProxyChoice& choice, wxString& host, uint16_t& port)
{
    return ParseHostPort(choice.hostPort, host, port);
}

SensitiveValue ProxyAuthorizationHeader(const ProxyChoice& choice)
{
    SensitiveValue header;
    if (choice.basicToken.IsEmpty())
        return header;
    header.AppendText("Proxy-Authorization: Basic ", false);
    header.AppendValue(choice.basicToken, false);
    header.AppendText("\r\n", false);
    return header;
}

namespace {

// The bytes of `text` in `conversion`, wiped when released; false when `text` does not fit.
class EncodedText {
public:
    EncodedText(const wxString& text, const wxMBConv& conversion) : bytes(text.mb_str(conversion))
    {
        fits = bytes.data() != nullptr && (bytes.length() > 0 || text.empty());
    }
    ~EncodedText()
    {
        if (bytes.data() != nullptr)
            SecureWipe(bytes.data(), bytes.length());
    }
    EncodedText(const EncodedText&) = delete;
    EncodedText& operator=(const EncodedText&) = delete;

    bool fits = false;
    wxCharBuffer bytes;
};

// "user:password" in `conversion`; false when either does not fit.
bool AppendCredentials(SecureBuffer& out, const wxString& user, const wxString& password, const wxMBConv& conversion)
{
    const EncodedText userBytes(user, conversion);
    const EncodedText passwordBytes(password, conversion);
    if (!userBytes.fits || !passwordBytes.fits)
        return false;
    out.Append(reinterpret_cast<const unsigned char*>(userBytes.bytes.data()), userBytes.bytes.length());
    out.Append(reinterpret_cast<const unsigned char*>(":"), 1);
    out.Append(reinterpret_cast<const unsigned char*>(passwordBytes.bytes.data()), passwordBytes.bytes.length());
    return true;
}

// The Base64 form of `bytes`, as a sensitive value.
SensitiveValue Base64Token(const SecureBuffer& bytes)
{
    const int length = Base64Encode(nullptr, 0, bytes.Data(), bytes.Length());
    SecureBuffer encoded(static_cast<size_t>(length) + 1);
    encoded.SetLength(static_cast<size_t>(length));
    (void)Base64Encode(reinterpret_cast<char*>(encoded.Data()), encoded.Capacity(), bytes.Data(), bytes.Length());
    SensitiveValue token;
    token.AppendBytes(encoded.Data(), encoded.Length(), false);
    return token;
}

}  // namespace

void SetProxyCredentials(ProxyChoice& choice, const wxString& user, const wxString& password)
{
    // Proxies expect ISO-8859-1; a text it cannot hold goes as UTF-8.
    SecureBuffer credentials(SensitiveValue::kInitialCapacity);
    if (!AppendCredentials(credentials, user, password, wxConvISO8859_1)) {
        LogPrintfWide("Failed to convert auth string (%s) to iso8859-1 for HTTP authentication. Using utf-8.",
                      user + ":******");
        credentials.Wipe();
        (void)AppendCredentials(credentials, user, password, wxConvUTF8);
    }
    choice.basicToken.Assign(Base64Token(credentials), true);
    choice.user = user;
}

void SetProxyCredentials(ProxyChoice& choice, const wxString& user, const SensitiveValue& password)
{
    wxString clear = password.ToText();
    SetProxyCredentials(choice, user, clear);
    WipeText(clear);
}
