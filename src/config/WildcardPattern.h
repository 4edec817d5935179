// SPDX-License-Identifier: MIT
// The wildcard patterns of engine zones and URL lists, matched against a whole URL.
#pragma once

#include <wx/string.h>

#include <string_view>

// A stretch of a wxString's own characters, read in place.
using StringChars = std::basic_string_view<wxStringCharType>;

inline StringChars CharsOf(const wxString& text)
{
    return StringChars(text.wx_str(), text.length());
}

// "*" matches any run of characters (also none), "?" exactly one character, every other
// character itself; letter case counts. A run of "*" and "?" that begins with "*" acts as one
// "*": its question marks match nothing by themselves, so "http://a/*?" matches "http://a/".
//
// The toolkit's own wildcard matching gives up on some texts that match ("*a?c" against
// "abxaxc"): it does not try a later place for the text after a "*" once a "?" has been passed.
// This matcher tries every place where the fixed text after a "*" occurs, in time proportional
// to the product of the two lengths at worst.
bool MatchesWildcard(StringChars text, StringChars pattern);

inline bool MatchesWildcard(const wxString& text, const wxString& pattern)
{
    return MatchesWildcard(CharsOf(text), CharsOf(pattern));
}
