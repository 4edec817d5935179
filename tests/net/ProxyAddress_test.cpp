// SPDX-License-Identifier: MIT
#include "net/ProxyAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(ProxyAddress, TheFormsUsersAndTheSystemWrite)
{
    const struct {
        const char* text;
        const char* reason;  // empty: parses
        const char* hostPort;
        const char* user;
        const char* password;
    } cases[] = {
        {"proxy.example:3128", "", "proxy.example:3128", "", ""},
        {"  proxy.example:3128 ", "", "proxy.example:3128", "", ""},
        {"http://proxy.example:3128", "", "proxy.example:3128", "", ""},
        {"HTTP://proxy.example:3128/", "", "proxy.example:3128", "", ""},
        {"http://proxy.example", "", "proxy.example:80", "", ""},
        {"http://[::1]:8080/", "", "[::1]:8080", "", ""},
        {"http://[::1]", "", "[::1]:80", "", ""},
        {"http://jo:s3cret@proxy.example:3128", "", "proxy.example:3128", "jo", "s3cret"},
        {"jo:s3cret@proxy.example:3128", "", "proxy.example:3128", "jo", "s3cret"},
        // A password may hold ':' and '@'; encoded or not, the last '@' ends it.
        {"http://jo:a:b@c@proxy.example:3128/", "", "proxy.example:3128", "jo", "a:b@c"},
        {"http://j%6F:p%40ss%3A%C3%A4@proxy.example:1", "", "proxy.example:1", "jo", "p@ss:\xc3\xa4"},
        {"http://jo%E4:x@proxy.example:1", "", "proxy.example:1", "jo\xc3\xa4", "x"},  // ISO-8859-1 bytes
        {"http://jo@proxy.example:1", "", "proxy.example:1", "jo", ""},
        {"", "empty string", "", "", ""},
        {"   ", "empty string", "", "", ""},
        {"proxy.example", "no colon (:) found", "", "", ""},
        {"proxy.example:80a", "port contains non digit characters", "", "", ""},
        {"http://proxy.example:0", "port number is 0", "", "", ""},
        {"http://:3128", "no host before colon (:)", "", "", ""},
        {"http://", "empty string", "", "", ""},
        {"socks5://proxy.example:1080", "socks5:// proxies are not supported, only http:// proxies", "", "", ""},
        {"HTTPS://proxy.example:443", "https:// proxies are not supported, only http:// proxies", "", "", ""},
        {"http://proxy.example:3128/path", "a proxy is given by its host and port only, without a path", "", "", ""},
        {"http://proxy.example:3128?x=1", "a proxy is given by its host and port only, without a path", "", "", ""},
        {"http://:pw@proxy.example:1", "no user name before the proxy's password", "", "", ""},
        {"http://jo:p%4@proxy.example:1", "invalid percent-encoding in the proxy's user name or password", "", "", ""},
        {"http://jo:pw@proxy.example", "", "proxy.example:80", "jo", "pw"},
        {"a b:80", "invalid character in hostname", "", "", ""},
        {"http://jo:pw@pro\rxy", "invalid character in hostname", "", "", ""},
        // "://" inside an unencoded password is no scheme.
        {"jo:p://x@h:1", "a proxy is given by its host and port only, without a path", "", "", ""},
    };
    for (const auto& c : cases) {
        ProxyAddress address;
        address.hostPort = "unchanged";
        wxString reason;
        const bool ok = ParseProxyAddress(wxString::FromUTF8(c.text), address, &reason);
        EXPECT_EQ(ok, *c.reason == '\0') << c.text << ": " << reason;
        if (!ok) {
            EXPECT_EQ(reason.utf8_string(), c.reason) << c.text;
            EXPECT_EQ(address.hostPort, "unchanged") << c.text;
            continue;
        }
        EXPECT_EQ(address.hostPort.utf8_string(), c.hostPort) << c.text;
        EXPECT_EQ(address.user.utf8_string(), c.user) << c.text;
        EXPECT_EQ(address.HasCredentials(), *c.user != '\0') << c.text;
        EXPECT_EQ(address.password.ToText().utf8_string(), c.password) << c.text;
        EXPECT_TRUE(address.password.IsMasked()) << c.text;
    }
}

}  // namespace
