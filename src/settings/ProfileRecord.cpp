// SPDX-License-Identifier: MIT
#include "settings/ProfileRecord.h"

namespace {

constexpr char kProxyAutoText[] = "Auto";
constexpr char kProxyNoneText[] = "None";

}  // namespace

bool ProfileRecord::Equals(const ProfileRecord& other) const
{
    // The name takes part, so a record equals a profile only under the same name; the password is
    // compared through SensitiveValue rather than with ==.
    return name == other.name && server == other.server && service == other.service && user == other.user &&
           password.Equals(other.password) && proxyMode == other.proxyMode && proxyText == other.proxyText;
}

void ProfileRecord::SetProxyFromText(const wxString& text)
{
    // The false argument makes the match ignore case, so "auto" and "NONE" are recognised while an
    // empty text becomes a manual proxy with empty text.
    if (text.IsSameAs(kProxyAutoText, false)) {
        proxyMode = ProxyMode::Automatic;
        proxyText.clear();
    } else if (text.IsSameAs(kProxyNoneText, false)) {
        proxyMode = ProxyMode::None;
        proxyText.clear();
    } else {
        proxyMode = ProxyMode::Manual;
        proxyText = text;
    }
}

wxString ProfileRecord::ProxyValue() const
{
    switch (proxyMode) {
    case ProxyMode::None:
        return kProxyNoneText;
    case ProxyMode::Automatic:
        return kProxyAutoText;
    default:
        return proxyText;
    }
}

ConnectionParameters ProfileRecord::ToParameters() const
{
    ConnectionParameters parameters;
    parameters.server = server;
    // An empty user with an empty service still chooses the password login.
    if (IsKerberosForm()) {
        parameters.auth = AuthMethod::Kerberos;
        parameters.kerberosService = service;
    } else {
        parameters.auth = AuthMethod::Password;
        parameters.user = user;
        parameters.password = password;
    }
    parameters.proxy.mode = proxyMode;
    // In None and Automatic mode hostPort stays empty, so ProxyChoice::InUse is false until
    // something fills it in.
    if (proxyMode == ProxyMode::Manual)
        parameters.proxy.hostPort = proxyText;
    return parameters;
}
