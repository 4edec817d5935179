// SPDX-License-Identifier: MIT
// Everything one connection run needs to reach and sign on to the configuration server: the
// connection dialog fills it in, the task hands a copy to the worker, and the transport and the
// protocol take it as an argument. Nothing below the application reads these choices from the
// settings store; the store only remembers the last one.
#pragma once

#include "base/SensitiveValue.h"

#include <wx/string.h>

#include <cstdint>

// The stored numbers of the "Auth" choice; never renumber them.
enum class AuthMethod : int32_t { None = 0, Password = 1, Kerberos = 3 };

// The stored numbers of the proxy modes; never renumber them.
enum class ProxyMode : int32_t { None = 0, Automatic = 1, Manual = 2 };

// How the server is reached. In automatic mode `hostPort` is what the system answered for the
// server when the parameters were applied (empty: no proxy); in manual mode the user's host:port.
struct ProxyChoice {
    ProxyMode mode = ProxyMode::Automatic;
    wxString hostPort;
    // The Basic token ("user:password" in Base64) the user gave for the proxy; empty for none.
    SensitiveValue basicToken;
    // Whose credentials the token holds, offered again when the proxy refuses them.
    wxString user;

    bool InUse() const { return mode == ProxyMode::Manual || (mode == ProxyMode::Automatic && !hostPort.empty()); }
};

struct ConnectionParameters {
    // As entered: host, host:port, [v6]:port; certificate fingerprints are stored under it.
    wxString server;
    AuthMethod auth = AuthMethod::None;
    wxString user;
    SensitiveValue password;
    wxString kerberosService;
    ProxyChoice proxy;
};
