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

// Whether `text` names a proxy the agent can use (see ParseProxyAddress); `reason` (optional)
// says why not.
bool CheckProxyHostPort(const wxString& text, wxString* reason);

// The system's proxy for "https://<server>/" ("host:port", ":80" added when it names no port,
// with "user:password@" in front when the system gives credentials), or empty text. Show it
// to the user or the log only through HideProxyPassword.
wxString DiscoverProxyFor(const wxString& server, unsigned timeoutMs);

// Sets `choice` to `mode` for connections to `server`. A manual value must name a proxy
// (ParseProxyAddress); automatic mode takes no value and asks the system for `server`. False
// leaves `choice` unchanged, with the reason in `reason` (optional). Credentials in a manual
// value replace the choice's; those of the system's answer are taken only when the choice has
// none, so what the user typed after a refusal stays in force.
[[nodiscard]] bool ChooseProxy(ProxyChoice& choice, ProxyMode mode, const wxString& value, const wxString& server,
                               wxString* reason = nullptr);

// The proxy to connect to; false when the choice names none that parses.
[[nodiscard]] bool ProxyHostPort(const ProxyChoice& choice, wxString& host, uint16_t& port);

// "Proxy-Authorization: Basic <token>\r\n", or empty without credentials.
SensitiveValue ProxyAuthorizationHeader(const ProxyChoice& choice);

// Stores "user:password" (ISO-8859-1 when it fits, else UTF-8) as the choice's Basic token, and
// the user name for the next question.
void SetProxyCredentials(ProxyChoice& choice, const wxString& user, const wxString& password);
void SetProxyCredentials(ProxyChoice& choice, const wxString& user, const SensitiveValue& password);
