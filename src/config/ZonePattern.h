// SPDX-License-Identifier: MIT
// How zone and URL patterns meet a URL. A pattern "scheme://HOST/..." (no wildcard in the scheme)
// names a host: HOST is matched against the URL's host part alone, and its "*" and "?" never take
// a "/", "\", "?", "#" or "@", so no path, query or user name can pass for a host. Every other
// pattern is matched against the whole URL text as MatchesWildcard does.
#pragma once

#include "config/WildcardPattern.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>
#include <vector>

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

// Where the parts of a pattern are, found once for the many URLs it meets.
struct ZonePatternShape {
    bool namesHost = false;        // the form above; the rest applies to it only
    bool hostHasWildcard = false;
    size_t hostStart = 0;          // HOST is [hostStart, hostEnd) of the pattern
    size_t hostEnd = 0;
    size_t headEnd = 0;            // HOST's fixed text before its first wildcard, from its start
    size_t tailStart = 0;          // and after its last one, from its start
};
ZonePatternShape ShapeOf(const wxString& pattern);
std::vector<ZonePatternShape> ShapesOf(const wxArrayString& patterns);
// The shape of patterns[i] from `shapes` when they belong to the list, else found again.
ZonePatternShape ShapeAt(const std::vector<ZonePatternShape>& shapes, const wxArrayString& patterns, size_t i);

// A URL taken apart once for the many patterns it meets. It reads `url` in place: the text must
// outlive it.
struct ZoneUrl {
    explicit ZoneUrl(const wxString& url);
    StringChars text;
    size_t hostStart = StringChars::npos;  // after the first "://"
    size_t authorityEnd = 0;
    StringChars host;                      // without a "user:password@"; empty without "://"
};

// The same answer as MatchesZonePattern(url, pattern) when `shape` is ShapeOf(pattern).
bool MatchesZonePattern(const ZoneUrl& url, const wxString& pattern, const ZonePatternShape& shape);

// A wildcard of a pattern that does not name a host could take a host and then some of the path,
// so a URL of another host could pass for one of the hosts meant ("*.example.com/*").
bool PatternCanCrossHost(const wxString& pattern);
