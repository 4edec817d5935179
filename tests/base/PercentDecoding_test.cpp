// SPDX-License-Identifier: MIT
#include "base/PercentDecoding.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentDecoding, DecodesBytesAsUtf8OrLatin1AndKeepsOrRefusesIncompleteEscapes)
{
    const struct {
        const wchar_t* text;
        const wchar_t* decoded;  // when incomplete escapes are kept
        bool refused;            // when they are refused
    } cases[] = {
        {L"p%61ssword", L"password", false},
        {L"%C3%A9t%c3%a9", L"\u00e9t\u00e9", false},  // UTF-8, either letter case
        {L"%E9t%E9", L"\u00e9t\u00e9", false},        // not UTF-8: one byte each
        {L"\u00e9%20x", L"\u00e9 x", false},          // a character as it is beside an escape
        {L"%40", L"@", false},                        // an escape at the very end
        {L"100%", L"100%", true},
        {L"%4", L"%4", true},
        {L"%zz%41", L"%zzA", true},
        {L"", L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentDecoded(c.text), wxString(c.decoded)) << wxString(c.text);
        wxString strict = "untouched";
        EXPECT_EQ(PercentDecode(c.text, strict, BadEscape::Refuse), !c.refused) << wxString(c.text);
        EXPECT_EQ(strict, c.refused ? wxString("untouched") : wxString(c.decoded)) << wxString(c.text);
    }
}

}  // namespace
