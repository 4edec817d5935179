// SPDX-License-Identifier: MIT
// Wildcard matching over random patterns and URLs: never a crash, and always the answer of a
// plain reference matcher that tries every split. Input: pattern, a NUL byte, the text.
#include "config/WildcardPattern.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The pattern as the rules read it: a run of "*" and "?" that begins with "*" is one "*".
std::u32string Collapsed(const std::u32string& pattern)
{
    std::u32string result;
    for (size_t i = 0; i < pattern.size(); ++i) {
        result += pattern[i];
        if (pattern[i] == U'*') {
            while (i + 1 < pattern.size() && (pattern[i + 1] == U'*' || pattern[i + 1] == U'?'))
                ++i;
        }
    }
    return result;
}

// matches[i][j]: text from i matches pattern from j.
bool ReferenceMatch(const std::u32string& text, const std::u32string& pattern)
{
    std::vector<std::vector<char>> matches(text.size() + 1, std::vector<char>(pattern.size() + 1, 0));
    matches[text.size()][pattern.size()] = 1;
    for (size_t i = text.size() + 1; i-- > 0;) {
        for (size_t j = pattern.size(); j-- > 0;) {
            if (pattern[j] == U'*')
                matches[i][j] = matches[i][j + 1] || (i < text.size() && matches[i + 1][j]);
            else
                matches[i][j] = i < text.size() && (pattern[j] == U'?' || pattern[j] == text[i]) && matches[i + 1][j + 1];
        }
    }
    return matches[0][0] != 0;
}

std::u32string Widen(const std::string& bytes)
{
    // Every byte one character: the matcher works on characters, not on their encoding.
    return std::u32string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 512)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    if (split == std::string::npos)
        return 0;
    const std::string pattern = input.substr(0, split);
    const std::string text = input.substr(split + 1);
    const bool ours = MatchesWildcard(wxString(text.data(), wxConvISO8859_1, text.size()),
                                      wxString(pattern.data(), wxConvISO8859_1, pattern.size()));
    if (ours != ReferenceMatch(Widen(text), Collapsed(Widen(pattern))))
        std::abort();
    return 0;
}
