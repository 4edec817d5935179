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
        // A link's query sets the password too, its name decoded as the option reader does.
        {"corvane://cfg.example/?user=jo&password=s3&x=1#f", "corvane://cfg.example/?user=jo&password=******&x=1#f"},
        {"corvane://cfg.example/?Pass%77ord=s3 next", "corvane://cfg.example/?Pass%77ord=****** next"},
        {"https://jo:pw@h.example/?password=s3", "https://jo:******@h.example/?password=******"},
        {"server=h;password=s3;user=jo", "server=h;password=******;user=jo"},
        {"https://h.example/?password=&mypassword=x&password", "https://h.example/?password=&mypassword=x&password"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HideUrlPasswords(wxString::FromUTF8(c.text)).utf8_string(), c.shown) << c.text;
}

TEST(UrlPasswords, ProxyPasswordIsHiddenWithOrWithoutScheme)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"http://jo:secret@proxy:3128", "http://jo:******@proxy:3128"},
        {"jo:secret@proxy:3128", "jo:******@proxy:3128"},
        {"jo:a:b@c@proxy:3128/", "jo:******@proxy:3128/"},
        {"jo@proxy:3128", "jo@proxy:3128"},
        {"proxy:3128", "proxy:3128"},
        {"http://proxy:3128/a:b@c", "http://proxy:3128/a:b@c"},
        {" jo:p w\"x@proxy:3128", " jo:******@proxy:3128"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HideProxyPassword(c.text).utf8_string(), c.shown) << c.text;
}
