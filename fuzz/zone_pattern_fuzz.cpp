// SPDX-License-Identifier: MIT
// Zone patterns over random patterns and URLs: never a crash, and always the answer of a plain
// reference that takes the URL apart by hand and tries every split. Input: pattern, a NUL byte,
// the URL.
#include "ReferenceWildcard.h"
#include "config/ZonePattern.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using reference::Match;
using reference::Text;

// "scheme://HOST/rest" with no wildcard in the scheme: HOST meets the URL's host only, and its
// wildcards take none of "/\?#@". Any other pattern meets the whole URL.
bool ReferenceZoneMatch(const Text& url, const Text& pattern)
{
    const size_t schemeEnd = pattern.find(U"://");
    const bool wildScheme = schemeEnd != Text::npos && pattern.substr(0, schemeEnd).find_first_of(U"*?") != Text::npos;
    const size_t hostStart = schemeEnd + 3;
    const size_t hostEnd = schemeEnd == Text::npos ? Text::npos : pattern.find(U'/', hostStart);
    if (schemeEnd == Text::npos || schemeEnd == 0 || wildScheme || hostEnd == Text::npos)
        return Match(url, pattern);
    if (url.compare(0, hostStart, pattern, 0, hostStart) != 0)
        return false;
    size_t authorityEnd = hostStart;
    while (authorityEnd < url.size() && Text(U"/\\?#").find(url[authorityEnd]) == Text::npos)
        ++authorityEnd;
    Text host = url.substr(hostStart, authorityEnd - hostStart);
    if (const size_t at = host.rfind(U'@'); at != Text::npos)
        host = host.substr(at + 1);
    return Match(host, pattern.substr(hostStart, hostEnd - hostStart), U"/\\?#@") &&
           Match(url.substr(authorityEnd), pattern.substr(hostEnd));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto input = reference::PatternAndText(data, size);
    if (!input)
        return 0;
    const std::string& pattern = input->first;
    const std::string& url = input->second;
    const bool ours = MatchesZonePattern(wxString(url.data(), wxConvISO8859_1, url.size()),
                                         wxString(pattern.data(), wxConvISO8859_1, pattern.size()));
    if (ours != ReferenceZoneMatch(reference::Widen(url), reference::Widen(pattern)))
        std::abort();
    return 0;
}
