// SPDX-License-Identifier: MIT
#include "net/HostPort.h"

#include <wx/intl.h>

namespace {

constexpr size_t kMaxPortDigits = 5;
constexpr unsigned long kMaxPort = 65535;

bool Fail(wxString* reason, const wxString& message)
{
    if (reason != nullptr)
        *reason = message;
    return false;
}

}  // namespace

bool ParseHostPort(const wxString& text, wxString& host, uint16_t& port, wxString* reason)
{
    if (text.empty())
        return Fail(reason, _("empty string"));
    const size_t colon = text.rfind(':');
    if (colon == wxString::npos)
        return Fail(reason, _("no colon (:) found"));
    const wxString portText = text.Mid(colon + 1);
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
    const wxString hostText = text.Left(colon);
    if (hostText.empty())
        return Fail(reason, _("no host before colon (:)"));
    if (hostText.find_first_of(": ") != wxString::npos)
        return Fail(reason, _("invalid character in hostname"));
    host = hostText;
    port = static_cast<uint16_t>(value);
    return true;
}
