// SPDX-License-Identifier: MIT
// Proxy values as they come from -x, a link, the proxy field and the system's answer: never a
// crash, and whatever parses names a host and port the connection accepts, which reads as the
// same proxy again; its password never shows through the log's mask.
#include "base/UrlPasswords.h"
#include "net/HostPort.h"
#include "net/ProxyAddress.h"

#include <wx/init.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer toolkit;
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    ProxyAddress address;
    wxString reason;
    const wxString masked = HideProxyPassword(text);
    if (!ParseProxyAddress(text, address, &reason)) {
        if (reason.empty())
            abort();
        return 0;
    }
    wxString host;
    uint16_t port = 0;
    if (!ParseHostPort(address.hostPort, host, port) || port == 0)
        abort();
    ProxyAddress again;
    if (!ParseProxyAddress(address.hostPort, again) || again.hostPort != address.hostPort || again.HasCredentials())
        abort();
    // A password written in clear (no '%', no '@' inside) is what the mask hides.
    const wxString password = address.password.ToText();
    if (password.length() >= 4 && text.find('%') == wxString::npos && text.Freq('@') == 1 &&
        masked.find(":" + password + "@") != wxString::npos)
        abort();
    return 0;
}
