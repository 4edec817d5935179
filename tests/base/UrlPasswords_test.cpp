// SPDX-License-Identifier: MIT
#include "base/UrlPasswords.h"

#include <gtest/gtest.h>

TEST(UrlPasswords, OnlyThePasswordIsHidden)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"https://jo:secret@host/a", "https://jo:******@host/a"},
        {"https://jo@host/a:b@c", "https://jo@host/a:b@c"},
        {"http://host:8080/x?u=a:b@c", "http://host:8080/x?u=a:b@c"},
        {"ftp://a:p:q@h", "ftp://a:******@h"},
        {"https://jo:@host/", "https://jo:@host/"},
        {"office\x1Ehttps://u:pw@h/\x1Ereq https://v:pw2@k", "office\x1Ehttps://u:******@h/\x1Ereq https://v:******@k"},
        {"no url: a:b@c", "no url: a:b@c"},
        {"x://", "x://"},
        {"\"https://u:p@h\"", "\"https://u:******@h\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HideUrlPasswords(wxString::FromUTF8(c.text)).utf8_string(), c.shown) << c.text;
}
