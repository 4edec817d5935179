// SPDX-License-Identifier: MIT
#include "net/ProxyAddress.h"

#include "base/PercentDecoding.h"
#include "base/SecretText.h"
#include "base/UrlPasswords.h"
#include "net/HostPort.h"

#include <wx/intl.h>

namespace {

constexpr char kSchemeSeparator[] = "://";
constexpr char kHttpScheme[] = "http";

// Wipes a copy of the text that may hold the password when it goes.
class WipedCopy {
public:
    explicit WipedCopy(wxString& held) : text(held) {}
    ~WipedCopy() { WipeText(text); }
    WipedCopy(const WipedCopy&) = delete;
    WipedCopy& operator=(const WipedCopy&) = delete;

private:
    wxString& text;
};

bool Fail(wxString* reason, const wxString& message)
{
    if (reason != nullptr)
        *reason = message;
    return false;
}

// "user[:password]" into its decoded parts.
bool SplitUserInfo(const wxString& userInfo, wxString& user, SensitiveValue& password, wxString* reason)
{
    const size_t colon = userInfo.find(':');
    wxString clearPassword;
    const bool decoded =
        PercentDecode(userInfo.Left(colon), user, BadEscape::Refuse) &&
        (colon == wxString::npos || PercentDecode(userInfo.Mid(colon + 1), clearPassword, BadEscape::Refuse));
    password.SetText(clearPassword);
    WipeText(clearPassword);
    if (!decoded)
        return Fail(reason, _("invalid percent-encoding in the proxy's user name or password"));
    if (user.empty())
        return Fail(reason, _("no user name before the proxy's password"));
    return true;
}

// The scheme in front of "://", which must be http; `rest` is what follows it.
bool TakeScheme(const wxString& text, wxString& rest, bool& hasScheme, wxString* reason)
{
    const size_t start = AuthorityStart(text);
    hasScheme = start > 0;
    rest = text.Mid(start);
    const wxString scheme = hasScheme ? text.Left(start - wxStrlen(kSchemeSeparator)) : wxString();
    if (hasScheme && !scheme.IsSameAs(kHttpScheme, false))
        return Fail(reason, wxString::Format(_("%s:// proxies are not supported, only http:// proxies"), scheme.Lower()));
    return true;
}

// The host and port after the user information; only a URL may leave the port out.
bool CheckAuthority(const wxString& authority, bool hasScheme, wxString& hostPort, wxString* reason)
{
    hostPort = authority;
    wxString host;
    uint16_t port = 0;
    const bool namesPort = authority.StartsWith("[") ? authority.AfterLast(']').StartsWith(":")
                                                     : authority.Find(':') != wxNOT_FOUND;
    if (hasScheme && !namesPort && !authority.empty())
        hostPort << ":" << static_cast<unsigned>(kDefaultHttpProxyPort);
    if (!ParseHostPort(hostPort, host, port, reason))
        return false;
    // Stricter than the connection's parser: no control characters either.
    for (wxUniChar c : host) {
        if (c <= ' ')
            return Fail(reason, _("invalid character in hostname"));
    }
    return true;
}

}  // namespace

bool ParseProxyAddress(const wxString& text, ProxyAddress& address, wxString* reason)
{
    wxString rest = text;
    const WipedCopy wipeRest(rest);
    rest.Trim(true).Trim(false);
    if (rest.empty())
        return Fail(reason, _("empty string"));
    bool hasScheme = false;
    wxString afterScheme;
    const WipedCopy wipeAfterScheme(afterScheme);
    if (!TakeScheme(rest, afterScheme, hasScheme, reason))
        return false;
    rest.swap(afterScheme);
    // Only the path of a URL copied whole, "/", may follow the proxy.
    const size_t end = rest.find_first_of("/?#");
    if (end != wxString::npos && rest.Mid(end) != "/")
        return Fail(reason, _("a proxy is given by its host and port only, without a path"));
    wxString authority = rest.Left(end);
    const WipedCopy wipeAuthority(authority);
    const size_t at = authority.rfind('@');
    wxString userInfo = at == wxString::npos ? wxString() : authority.Left(at);
    const WipedCopy wipeUserInfo(userInfo);
    ProxyAddress parsed;
    if (at != wxString::npos && !SplitUserInfo(userInfo, parsed.user, parsed.password, reason))
        return false;
    if (!CheckAuthority(authority.Mid(at == wxString::npos ? 0 : at + 1), hasScheme, parsed.hostPort, reason))
        return false;
    address = parsed;
    return true;
}
