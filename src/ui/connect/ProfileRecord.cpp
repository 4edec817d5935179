// SPDX-License-Identifier: MIT
#include "ui/connect/ProfileRecord.h"

namespace {

// Words that select the automatic and no-proxy modes, matched without regard to case.
constexpr char kProxyAutoText[] = "Auto";
constexpr char kProxyNoneText[] = "None";

}  // namespace

bool ProfileRecord::Equals(const ProfileRecord& other) const
{
    return name == other.name && server == other.server && service == other.service && user == other.user &&
           password.Equals(other.password) && proxyMode == other.proxyMode && proxyText == other.proxyText;
}

void ProfileRecord::SetProxyFromText(const wxString& text)
{
    // "auto" and "AUTO" also select automatic mode. The stored text is cleared so that two
    // automatic records compare equal in Equals.
    if (text.IsSameAs(kProxyAutoText, false)) {
        proxyMode = kProxyAuto;
        proxyText.clear();
    } else if (text.IsSameAs(kProxyNoneText, false)) {
        proxyMode = kProxyNone;
        proxyText.clear();
    } else {
        // Any other text, including an empty one, is taken as a manual proxy address.
        proxyMode = kProxyManual;
        proxyText = text;
    }
}

wxString ProfileRecord::ProxyValue() const
{
    switch (proxyMode) {
    case kProxyNone:
        return kProxyNoneText;
    case kProxyAuto:
        return kProxyAutoText;
    // Manual mode gives back the stored text. So "none" read in comes back out as "None".
    default:
        return proxyText;
    }
}
