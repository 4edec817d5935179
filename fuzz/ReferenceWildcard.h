// SPDX-License-Identifier: MIT
// Plain wildcard and zone-pattern matchers that try every split, the references the pattern
// matchers and the routing are checked against, and the input shape of the pattern targets:
// pattern, a NUL byte, the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace reference {

using Text = std::u32string;

inline bool Wild(char32_t c)
{
    return c == U'*' || c == U'?';
}

// The pattern as the rules read it: a run of "*" and "?" that begins with "*" is one "*".
inline Text Collapsed(const Text& pattern)
{
    Text result;
    for (size_t i = 0; i < pattern.size(); ++i) {
        result += pattern[i];
        if (pattern[i] == U'*') {
            while (i + 1 < pattern.size() && Wild(pattern[i + 1]))
                ++i;
        }
    }
    return result;
}

// matches[i][j]: text from i matches pattern from j; a wildcard takes no character of `refused`.
inline bool Match(const Text& text, const Text& rawPattern, const Text& refused = Text())
{
    const Text pattern = Collapsed(rawPattern);
    const auto takes = [&](char32_t c) { return refused.find(c) == Text::npos; };
    std::vector<std::vector<char>> matches(text.size() + 1, std::vector<char>(pattern.size() + 1, 0));
    matches[text.size()][pattern.size()] = 1;
    for (size_t i = text.size() + 1; i-- > 0;) {
        for (size_t j = pattern.size(); j-- > 0;) {
            if (pattern[j] == U'*')
                matches[i][j] = matches[i][j + 1] || (i < text.size() && takes(text[i]) && matches[i + 1][j]);
            else if (pattern[j] == U'?')
                matches[i][j] = i < text.size() && takes(text[i]) && matches[i + 1][j + 1];
            else
                matches[i][j] = i < text.size() && pattern[j] == text[i] && matches[i + 1][j + 1];
        }
    }
    return matches[0][0] != 0;
}

// "scheme://HOST/rest" with no wildcard in the scheme: HOST meets the URL's host only, and its
// wildcards take none of "/\?#@". Any other pattern meets the whole URL.
inline bool ZoneMatch(const Text& url, const Text& pattern)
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

// Every byte one character: the matchers work on characters, not on their encoding.
inline Text Widen(const std::string& bytes)
{
    Text wide;
    wide.reserve(bytes.size());
    for (const char byte : bytes)
        wide += static_cast<char32_t>(static_cast<unsigned char>(byte));
    return wide;
}

// Pattern and text of a fuzz input, or nothing when the input is too long to be worth trying
// (the reference is quadratic) or has no NUL byte between them.
inline std::optional<std::pair<std::string, std::string>> PatternAndText(const uint8_t* data, size_t size)
{
    if (size > 512)
        return std::nullopt;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    if (split == std::string::npos)
        return std::nullopt;
    return std::make_pair(input.substr(0, split), input.substr(split + 1));
}

}  // namespace reference
