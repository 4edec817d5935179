// SPDX-License-Identifier: MIT
// The proxy the system would use for a URL, and the choice among the proxies it names. No state
// between calls; every decision is logged.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// The proxy ("host:port" or a host) the system would use for `url`, or empty text. Never
// takes much longer than `timeoutMs`.
wxString SystemProxyFor(const wxString& url, unsigned timeoutMs);

// The proxy to use for https among the system's answer `proxies` (none: go direct); `source`
// names where the answer came from in the log.
wxString PickProxy(const wxArrayString& proxies, const char* source);
// The first entry of a proxy list that qualifies for `scheme`, or empty text.
wxString PickProxyEntry(const wxString& scheme, const wxString& list);
