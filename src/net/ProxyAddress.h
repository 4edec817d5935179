// SPDX-License-Identifier: MIT
// A proxy as users and the system write it: "host:port", or a URL such as
// "http://user:password@proxy.example:3128/" pasted from a browser or set in https_proxy. The
// credentials a URL carries come apart from the address; the password only as a sensitive value.
#pragma once

#include "base/SensitiveValue.h"

#include <wx/string.h>

#include <cstdint>

// The port of an "http://" proxy that names none.
constexpr uint16_t kDefaultHttpProxyPort = 80;

struct ProxyAddress {
    // "host:port" (an IPv6 host in brackets), as ParseHostPort takes it.
    wxString hostPort;
    // Empty when the text carried no credentials.
    wxString user;
    SensitiveValue password;

    bool HasCredentials() const { return !user.empty(); }
};

// Accepts "host:port", "[user[:password]@]host:port" and "http://[user[:password]@]host[:port][/]"
// (the user and password percent-decoded, a missing port 80). Every other scheme is refused:
// the agent speaks only to HTTP proxies. On failure `reason` (optional) says why, in the user's
// language, and `address` is left as it was.
[[nodiscard]] bool ParseProxyAddress(const wxString& text, ProxyAddress& address, wxString* reason = nullptr);
