// SPDX-License-Identifier: MIT
#include "config/WildcardPattern.h"

#include <cstddef>

namespace {

using Chars = StringChars;

bool IsWild(wxStringCharType c)
{
    return c == '*' || c == '?';
}

// Past the run of "*" and "?" that starts with the "*" at `at`.
size_t SkipStarRun(Chars pattern, size_t at)
{
    while (at < pattern.size() && IsWild(pattern[at]))
        ++at;
    return at;
}

// The first place from `from` on where the fixed text that follows a star run (up to the next
// wildcard) occurs in `text`: no earlier place can match. `text.size() + 1` when it never does.
size_t NextCandidate(Chars text, size_t from, Chars pattern, size_t afterStar)
{
    size_t end = afterStar;
    while (end < pattern.size() && !IsWild(pattern[end]))
        ++end;
    if (end == afterStar)
        return from;
    const size_t at = text.find(pattern.substr(afterStar, end - afterStar), from);
    return at == Chars::npos ? text.size() + 1 : at;
}

}  // namespace

bool MatchesWildcard(Chars text, Chars pattern)
{
    constexpr size_t kNoStar = static_cast<size_t>(-1);
    size_t t = 0;
    size_t p = 0;
    // Where the pattern goes on after the last star run, and where in the text that star's
    // match ends so far: a mismatch lets the star take one more character.
    size_t afterStar = kNoStar;
    size_t starEnd = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            p = SkipStarRun(pattern, p);
            if (p == pattern.size())
                return true;
            afterStar = p;
            starEnd = NextCandidate(text, t, pattern, afterStar);
            t = starEnd;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (afterStar != kNoStar) {
            p = afterStar;
            starEnd = NextCandidate(text, starEnd + 1, pattern, afterStar);
            t = starEnd;
        } else {
            return false;
        }
        if (t > text.size())
            return false;
    }
    // The text is used up: what is left of the pattern may only be star runs.
    while (p < pattern.size()) {
        if (pattern[p] != '*')
            return false;
        p = SkipStarRun(pattern, p);
    }
    return true;
}
