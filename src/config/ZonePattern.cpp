// SPDX-License-Identifier: MIT
#include "config/ZonePattern.h"

#include "config/WildcardPattern.h"

#include <vector>

namespace {

using Chars = StringChars;

constexpr Chars kSchemeEnd = wxS("://");

// Where a browser ends the authority: "\" counts as "/" in web URLs.
constexpr Chars kAuthorityEnd = wxS("/\\?#");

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

// A host as ZoneUrl gives it holds none of the characters a host pattern's wildcards may not
// take ("/", "\", "?", "#" and "@" end it or come before it), so its wildcards are the plain
// ones. The fixed text before the first wildcard and after the last one must begin and end the
// host: most patterns are told apart there.
bool MatchesHost(Chars text, Chars pattern, const ZonePatternShape& shape)
{
    if (!shape.hostHasWildcard)
        return text == pattern;
    const Chars head = pattern.substr(0, shape.headEnd);
    const Chars tail = pattern.substr(shape.tailStart);
    return text.size() >= head.size() + tail.size() && text.substr(0, head.size()) == head &&
           text.substr(text.size() - tail.size()) == tail && MatchesWildcard(text, pattern);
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
    return ToString(ZoneUrl(url).host);
}

bool IsHostPattern(const wxString& pattern)
{
    return LocateHostPattern(CharsOf(pattern)).valid;
}

ZonePatternShape ShapeOf(const wxString& patternString)
{
    const Chars pattern = CharsOf(patternString);
    const HostPatternSpans spans = LocateHostPattern(pattern);
    ZonePatternShape shape;
    if (!spans.valid)
        return shape;
    const Chars host = pattern.substr(spans.hostStart, spans.hostEnd - spans.hostStart);
    const size_t first = host.find_first_of(wxS("*?"));
    shape.namesHost = true;
    shape.hostStart = spans.hostStart;
    shape.hostEnd = spans.hostEnd;
    shape.hostHasWildcard = first != Chars::npos;
    shape.headEnd = shape.hostHasWildcard ? first : host.size();
    shape.tailStart = shape.hostHasWildcard ? host.find_last_of(wxS("*?")) + 1 : host.size();
    return shape;
}

std::vector<ZonePatternShape> ShapesOf(const wxArrayString& patterns)
{
    std::vector<ZonePatternShape> shapes;
    shapes.reserve(patterns.size());
    for (const wxString& pattern : patterns)
        shapes.push_back(ShapeOf(pattern));
    return shapes;
}

ZonePatternShape ShapeAt(const std::vector<ZonePatternShape>& shapes, const wxArrayString& patterns, size_t i)
{
    return shapes.size() == patterns.size() ? shapes[i] : ShapeOf(patterns[i]);
}

ZoneUrl::ZoneUrl(const wxString& url) : text(CharsOf(url))
{
    const size_t schemeEnd = text.find(kSchemeEnd);
    if (schemeEnd == Chars::npos)
        return;
    hostStart = schemeEnd + kSchemeEnd.size();
    authorityEnd = AuthorityEnd(text, hostStart);
    host = HostOfAuthority(text, hostStart, authorityEnd);
}

bool MatchesZonePattern(const ZoneUrl& url, const wxString& patternString, const ZonePatternShape& shape)
{
    const Chars pattern = CharsOf(patternString);
    if (!shape.namesHost)
        return MatchesWildcard(url.text, pattern);
    // The pattern's scheme has no "://": a URL that begins with it has its first one there too.
    if (url.hostStart != shape.hostStart || url.text.substr(0, shape.hostStart) != pattern.substr(0, shape.hostStart))
        return false;
    return MatchesHost(url.host, pattern.substr(shape.hostStart, shape.hostEnd - shape.hostStart), shape) &&
           MatchesWildcard(url.text.substr(url.authorityEnd), pattern.substr(shape.hostEnd));
}

bool MatchesZonePattern(const wxString& url, const wxString& pattern)
{
    return MatchesZonePattern(ZoneUrl(url), pattern, ShapeOf(pattern));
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
