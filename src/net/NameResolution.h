// SPDX-License-Identifier: MIT
// Name resolution, the system's proxy for a URL, and the hardware address behind a socket.
// No state between calls; every decision is logged.
#pragma once

#include "net/AddressEntry.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>

// IPv4 entries for `host` in the system's order, at most `capacity`; on failure `reason`
// receives the system's text (empty when the name has no IPv4 address).
[[nodiscard]] bool ResolveHost(const char* host, unsigned port, AddressEntry* entries, unsigned capacity,
                               unsigned& count, char* reason, size_t reasonSize);

// The proxy ("host:port" or a host) the system would use for `url`, or empty text. Never
// takes much longer than `timeoutMs`.
wxString SystemProxyFor(const wxString& url, unsigned timeoutMs);

// "00:1A:2B:3C:4D:5E" for the interface that carries `socket`, or empty text.
wxString HardwareAddressFor(int socket);

// The proxy to use for https among the system's answer `proxies` (none: go direct); `source`
// names where the answer came from in the log.
wxString PickProxy(const wxArrayString& proxies, const char* source);
// The first entry of a proxy list that qualifies for `scheme`, or empty text.
wxString PickProxyEntry(const wxString& scheme, const wxString& list);
