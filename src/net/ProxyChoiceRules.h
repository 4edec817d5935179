// SPDX-License-Identifier: MIT
// The rules of a proxy choice: which texts name a proxy, what the system answers for a server
// in automatic mode, and the Basic credentials the tunnel sends. No state of its own: the
// choice is part of the connection parameters that travel with each run.
#pragma once

#include "base/SensitiveValue.h"
#include "settings/ConnectionParameters.h"

#include <wx/string.h>

#include <cstdint>

// How long the system may take to answer for the server in automatic mode.
constexpr unsigned kAutomaticProxyTimeoutMs = 2000;

bool CheckProxyHostPort(const wxString& text, wxString* reason);

// The system's proxy for "https://<server>/" (host:port, ":80" added when it names no port), or
// empty text.
wxString DiscoverProxyFor(const wxString& server, unsigned timeoutMs);

// Sets `choice` to `mode` for connections to `server`. A manual value must parse as host:port;
// automatic mode takes no value and asks the system for `server`. False leaves `choice`
// unchanged. The credentials stay as they were.
[[nodiscard]] bool ChooseProxy(ProxyChoice& choice, ProxyMode mode, const wxString& value, const wxString& server);

// The proxy to connect to; false when the choice names none that parses.
[[nodiscard]] bool ProxyHostPort(const ProxyChoice& choice, wxString& host, uint16_t& port);

// "Proxy-Authorization: Basic <token>\r\n", or empty without credentials.
SensitiveValue ProxyAuthorizationHeader(const ProxyChoice& choice);

// Stores "user:password" (ISO-8859-1 when it fits, else UTF-8) as the choice's Basic token.
void SetProxyCredentials(ProxyChoice& choice, const wxString& user, const wxString& password);
