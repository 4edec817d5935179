// SPDX-License-Identifier: MIT
// Wildcard matching over random patterns and URLs: never a crash, and always the answer of a
// plain reference matcher that tries every split. Input: pattern, a NUL byte, the text.
#include "ReferenceWildcard.h"
#include "config/WildcardPattern.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto input = reference::PatternAndText(data, size);
    if (!input)
        return 0;
    const std::string& pattern = input->first;
    const std::string& text = input->second;
    const bool ours = MatchesWildcard(wxString(text.data(), wxConvISO8859_1, text.size()),
                                      wxString(pattern.data(), wxConvISO8859_1, pattern.size()));
    if (ours != reference::Match(reference::Widen(text), reference::Widen(pattern)))
        std::abort();
    return 0;
}
