// SPDX-License-Identifier: MIT
#include "config/ZonePattern.h"

#include "config/WildcardPattern.h"

#include <vector>

namespace {

const wxString kSchemeEnd = "://";

// Where a browser ends the authority: "\" counts as "/" in web URLs.
const wxString kAuthorityEnd = "/\\?#";

bool IsWild(wxUniChar c)
{
    return c == '*' || c == '?';
}

bool WildcardMayTake(wxUniChar c)
{
    return c != '/' && c != '\\' && c != '?' && c != '#' && c != '@';
}

}  // namespace

HostPatternParts SplitHostPattern(const wxString& pattern)
{
    HostPatternParts parts;
    const size_t schemeEnd = pattern.find(kSchemeEnd);
    if (schemeEnd == wxString::npos || schemeEnd == 0)
        return parts;
    for (size_t i = 0; i < schemeEnd; ++i) {
        if (IsWild(pattern[i]))
            return parts;
    }
    const size_t hostStart = schemeEnd + kSchemeEnd.length();
    const size_t hostEnd = pattern.find('/', hostStart);
    if (hostEnd == wxString::npos)
        return parts;
    parts.valid = true;
    parts.prefix = pattern.substr(0, hostStart);
    parts.host = pattern.substr(hostStart, hostEnd - hostStart);
    parts.rest = pattern.substr(hostEnd);
    return parts;
}

namespace {

// "*" and "?" over `text` where no wildcard takes a character WildcardMayTake refuses; a run of
// wildcards that begins with "*" is one "*", as everywhere else. One row of the table at a time:
// hosts are short, but a URL's may not be.
bool MatchesHost(const wxString& text, const wxString& pattern)
{
    wxString collapsed;
    for (size_t i = 0; i < pattern.length(); ++i) {
        collapsed += pattern[i];
        if (pattern[i] == '*') {
            while (i + 1 < pattern.length() && IsWild(pattern[i + 1]))
                ++i;
        }
    }
    // matches[j]: the text read so far matches the first j pattern characters.
    std::vector<char> matches(collapsed.length() + 1, 0);
    matches[0] = 1;
    for (size_t j = 0; j < collapsed.length() && collapsed[j] == '*'; ++j)
        matches[j + 1] = 1;
    for (const wxUniChar c : text) {
        std::vector<char> next(collapsed.length() + 1, 0);
        for (size_t j = 0; j < collapsed.length(); ++j) {
            const wxUniChar p = collapsed[j];
            if (p == '*')
                next[j + 1] = next[j] || (matches[j + 1] && WildcardMayTake(c));
            else if (matches[j] && (p == '?' ? WildcardMayTake(c) : p == c))
                next[j + 1] = 1;
        }
        matches.swap(next);
    }
    return matches[collapsed.length()] != 0;
}

}  // namespace

wxString UrlHostPart(const wxString& url)
{
    const size_t schemeEnd = url.find(kSchemeEnd);
    if (schemeEnd == wxString::npos)
        return wxString();
    const size_t start = schemeEnd + kSchemeEnd.length();
    size_t end = url.find_first_of(kAuthorityEnd, start);
    if (end == wxString::npos)
        end = url.length();
    const wxString authority = url.substr(start, end - start);
    const size_t at = authority.rfind('@');
    return at == wxString::npos ? authority : authority.substr(at + 1);
}

bool IsHostPattern(const wxString& pattern)
{
    return SplitHostPattern(pattern).valid;
}

bool MatchesZonePattern(const wxString& url, const wxString& pattern)
{
    const HostPatternParts parts = SplitHostPattern(pattern);
    if (!parts.valid)
        return MatchesWildcard(url, pattern);
    if (!url.StartsWith(parts.prefix))
        return false;
    size_t hostEnd = url.find_first_of(kAuthorityEnd, parts.prefix.length());
    if (hostEnd == wxString::npos)
        hostEnd = url.length();
    return MatchesHost(UrlHostPart(url), parts.host) && MatchesWildcard(url.substr(hostEnd), parts.rest);
}

bool PatternCanCrossHost(const wxString& pattern)
{
    if (IsHostPattern(pattern))
        return false;
    const size_t wildcard = pattern.find_first_of("*?");
    if (wildcard == wxString::npos)
        return false;
    // Only wildcards after it: it takes everything up to the end, whatever the host.
    return pattern.find_first_not_of("*?", wildcard) != wxString::npos;
}
