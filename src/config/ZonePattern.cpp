// SPDX-License-Identifier: MIT
#include "config/ZonePattern.h"

#include "config/WildcardPattern.h"

#include <array>
#include <utility>
#include <vector>

namespace {

using Chars = StringChars;

constexpr Chars kSchemeEnd = wxS("://");

// Where a browser ends the authority: "\" counts as "/" in web URLs.
constexpr Chars kAuthorityEnd = wxS("/\\?#");

bool WildcardMayTake(wxStringCharType c)
{
    return c != '/' && c != '\\' && c != '?' && c != '#' && c != '@';
}

// Where the parts of a pattern that names a host begin: "scheme://" is [0, hostStart), HOST is
// [hostStart, hostEnd) and the rest from hostEnd on. `valid` false for any other pattern.
struct HostPatternSpans {
    bool valid = false;
    size_t hostStart = 0;
    size_t hostEnd = 0;
};

HostPatternSpans LocateHostPattern(Chars pattern)
{
    HostPatternSpans spans;
    const size_t schemeEnd = pattern.find(kSchemeEnd);
    if (schemeEnd == Chars::npos || schemeEnd == 0)
        return spans;
    if (pattern.substr(0, schemeEnd).find_first_of(wxS("*?")) != Chars::npos)
        return spans;
    spans.hostStart = schemeEnd + kSchemeEnd.size();
    spans.hostEnd = pattern.find('/', spans.hostStart);
    spans.valid = spans.hostEnd != Chars::npos;
    return spans;
}

// The end of the authority that begins at `start`.
size_t AuthorityEnd(Chars url, size_t start)
{
    const size_t end = url.find_first_of(kAuthorityEnd, start);
    return end == Chars::npos ? url.size() : end;
}

// The authority [start, end) without a "user:password@" before the host.
Chars HostOfAuthority(Chars url, size_t start, size_t end)
{
    const Chars authority = url.substr(start, end - start);
    const size_t at = authority.rfind('@');
    return at == Chars::npos ? authority : authority.substr(at + 1);
}

Chars UrlHost(Chars url)
{
    const size_t schemeEnd = url.find(kSchemeEnd);
    if (schemeEnd == Chars::npos)
        return Chars();
    const size_t start = schemeEnd + kSchemeEnd.size();
    return HostOfAuthority(url, start, AuthorityEnd(url, start));
}

// "*" and "?" over `text` where no wildcard takes a character WildcardMayTake refuses; a run of
// wildcards that begins with "*" is one "*", as everywhere else, so a "?" in such a run takes
// nothing. One row of the table at a time (`row` and `next` hold pattern.size() + 1 entries):
// hosts are short, but a URL's may not be.
bool MatchesHostIn(Chars text, Chars pattern, char* row, char* next)
{
    // row[j]: the text read so far matches the first j pattern characters.
    row[0] = 1;
    bool starRun = false;
    for (size_t j = 0; j < pattern.size(); ++j) {
        starRun = pattern[j] == '*' || (pattern[j] == '?' && starRun);
        row[j + 1] = row[j] && starRun;
    }
    for (const wxStringCharType c : text) {
        next[0] = 0;
        starRun = false;
        char alive = 0;
        for (size_t j = 0; j < pattern.size(); ++j) {
            const wxStringCharType p = pattern[j];
            if (p == '*') {
                starRun = true;
                next[j + 1] = next[j] || (row[j + 1] && WildcardMayTake(c));
            } else if (p == '?' && starRun) {
                next[j + 1] = next[j];
            } else {
                starRun = false;
                next[j + 1] = row[j] && (p == '?' ? WildcardMayTake(c) : p == c);
            }
            alive |= next[j + 1];
        }
        if (!alive)
            return false;
        std::swap(row, next);
    }
    return row[pattern.size()] != 0;
}

// The fixed text before the first wildcard and after the last one must begin and end the host:
// most patterns are told apart there, without the table.
bool FixedEndsFit(Chars text, Chars pattern)
{
    const size_t first = pattern.find_first_of(wxS("*?"));
    if (first == Chars::npos)
        return text == pattern;
    const size_t afterLast = pattern.find_last_of(wxS("*?")) + 1;
    const Chars head = pattern.substr(0, first);
    const Chars tail = pattern.substr(afterLast);
    return text.size() >= head.size() + tail.size() && text.substr(0, head.size()) == head &&
           text.substr(text.size() - tail.size()) == tail;
}

bool MatchesHost(Chars text, Chars pattern)
{
    if (!FixedEndsFit(text, pattern))
        return false;
    if (pattern.find_first_of(wxS("*?")) == Chars::npos)
        return true;
    constexpr size_t kShortPattern = 127;
    if (pattern.size() <= kShortPattern) {
        std::array<char, kShortPattern + 1> row;
        std::array<char, kShortPattern + 1> next;
        return MatchesHostIn(text, pattern, row.data(), next.data());
    }
    std::vector<char> row(pattern.size() + 1);
    std::vector<char> next(pattern.size() + 1);
    return MatchesHostIn(text, pattern, row.data(), next.data());
}

wxString ToString(Chars chars)
{
    return wxString(chars.data(), chars.size());
}

}  // namespace

HostPatternParts SplitHostPattern(const wxString& pattern)
{
    const Chars chars = CharsOf(pattern);
    const HostPatternSpans spans = LocateHostPattern(chars);
    HostPatternParts parts;
    if (!spans.valid)
        return parts;
    parts.valid = true;
    parts.prefix = ToString(chars.substr(0, spans.hostStart));
    parts.host = ToString(chars.substr(spans.hostStart, spans.hostEnd - spans.hostStart));
    parts.rest = ToString(chars.substr(spans.hostEnd));
    return parts;
}

wxString UrlHostPart(const wxString& url)
{
    return ToString(UrlHost(CharsOf(url)));
}

bool IsHostPattern(const wxString& pattern)
{
    return LocateHostPattern(CharsOf(pattern)).valid;
}

bool MatchesZonePattern(const wxString& urlString, const wxString& patternString)
{
    const Chars url = CharsOf(urlString);
    const Chars pattern = CharsOf(patternString);
    const HostPatternSpans spans = LocateHostPattern(pattern);
    if (!spans.valid)
        return MatchesWildcard(url, pattern);
    // The URL's first "://" is where the pattern's is, as the scheme before it has none.
    if (url.substr(0, spans.hostStart) != pattern.substr(0, spans.hostStart))
        return false;
    const size_t hostEnd = AuthorityEnd(url, spans.hostStart);
    return MatchesHost(HostOfAuthority(url, spans.hostStart, hostEnd),
                       pattern.substr(spans.hostStart, spans.hostEnd - spans.hostStart)) &&
           MatchesWildcard(url.substr(hostEnd), pattern.substr(spans.hostEnd));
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
