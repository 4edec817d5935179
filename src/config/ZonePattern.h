// SPDX-License-Identifier: MIT
// How zone and URL patterns meet a URL. A pattern "scheme://HOST/..." (no wildcard in the scheme)
// names a host: HOST is matched against the URL's host part alone, and its "*" and "?" never take
// a "/", "\", "?", "#" or "@", so no path, query or user name can pass for a host. Every other
// pattern is matched against the whole URL text as MatchesWildcard does.
#pragma once

#include <wx/string.h>

// The host part of `url` as host patterns see it: what follows "scheme://" up to the first "/",
// "\", "?" or "#", without a "user:password@" before it. Empty when the URL has no "://".
wxString UrlHostPart(const wxString& url);

// A pattern that names a host, taken apart; `valid` false for any other pattern.
struct HostPatternParts {
    bool valid = false;
    wxString prefix;  // "scheme://", compared as it is
    wxString host;
    wxString rest;    // from the "/" after the host on
};
HostPatternParts SplitHostPattern(const wxString& pattern);

// The pattern names a host (the form above), so its wildcards stay inside the URL's host.
bool IsHostPattern(const wxString& pattern);

bool MatchesZonePattern(const wxString& url, const wxString& pattern);

// A wildcard of a pattern that does not name a host could take a host and then some of the path,
// so a URL of another host could pass for one of the hosts meant ("*.example.com/*").
bool PatternCanCrossHost(const wxString& pattern);
