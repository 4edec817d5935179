// SPDX-License-Identifier: MIT
// "host:port" texts as the connection sequence and the connection dialog take them, and the
// server names users type or paste.
#pragma once

#include <wx/string.h>

#include <cstdint>

// Splits at the last ':' ("[2001:db8::1]:4433" at the one after the bracket, the host then
// without brackets); on failure `reason` (optional) says what is wrong, in the user's language.
[[nodiscard]] bool ParseHostPort(const wxString& text, wxString& host, uint16_t& port, wxString* reason = nullptr);

// Host and port of a configured server name; a name without a port gets `defaultPort`.
[[nodiscard]] bool SplitServerName(const wxString& server, wxString& host, uint16_t& port, uint16_t defaultPort,
                                   wxString* reason = nullptr);

// The server a user means by what they typed or pasted: "host", "host:port", "[IPv6]" or
// "[IPv6]:port", or a URL copied from a browser, whose scheme, user, path, query and fragment
// go ("https://srv.example:4433/" gives "srv.example:4433"). A text without a port stays
// without one, so the default port applies. Surrounding spaces go; empty text stays empty.
[[nodiscard]] bool NormalizeServerName(const wxString& text, wxString& server, wxString* reason = nullptr);

// The host part of a server name as the user typed it, without port and brackets; as much of
// it as can be told when the text does not parse.
wxString ServerHostName(const wxString& text);
