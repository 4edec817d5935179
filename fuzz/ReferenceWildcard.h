// SPDX-License-Identifier: MIT
// A plain wildcard matcher that tries every split, the reference the pattern matchers are
// checked against, and the input shape those targets share: pattern, a NUL byte, the text.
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

// Every byte one character: the matchers work on characters, not on their encoding.
inline Text Widen(const std::string& bytes)
{
    return Text(bytes.begin(), bytes.end());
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
