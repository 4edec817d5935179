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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto input = reference::PatternAndText(data, size);
    if (!input)
        return 0;
    const std::string& pattern = input->first;
    const std::string& url = input->second;
    const bool ours = MatchesZonePattern(wxString(url.data(), wxConvISO8859_1, url.size()),
                                         wxString(pattern.data(), wxConvISO8859_1, pattern.size()));
    if (ours != reference::ZoneMatch(reference::Widen(url), reference::Widen(pattern)))
        std::abort();
    return 0;
}
