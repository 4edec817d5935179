// SPDX-License-Identifier: MIT
#include "net/SystemProxy.h"

#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemProxy, PickProxyEntry)
{
    LogCapture log;
    const struct {
        const char* list;
        const char* proxy;
    } cases[] = {
        {"http=a:1;https=b:2", "b:2"},
        {"https=http://c:3", "c:3"},
        {"https=https://d:4", ""},
        {"e:5", "e:5"},
        {"socks=f:6", ""},
        {"http://g:7/", "g:7/"},
        {"HTTPS=h:8 https=i:9", "i:9"},
        {"\t;\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickProxyEntry("https", c.list), c.proxy) << c.list;
    EXPECT_TRUE(log.Contains("NetUtilsWinGetProxy: Proxy='b:2'"));
    EXPECT_TRUE(log.Contains("NetUtilsWinGetProxy: no proxy found in 'socks=f:6'"));
}

TEST(SystemProxy, PickProxyTakesTheHttpsEntryOfTheSystemsAnswer)
{
    LogCapture log;
    wxArrayString named;
    named.Add("https=p:1");
    EXPECT_EQ(PickProxy(named, "Static"), "p:1");
    EXPECT_TRUE(log.Contains("NetUtilsWinGetProxy: ProxyInfo(Static): Access=3 Proxy='https=p:1' Bypass=''"));
    EXPECT_EQ(PickProxy(wxArrayString(), "Static"), "");
    EXPECT_TRUE(log.Contains("NetUtilsWinGetProxy: ProxyInfo(Static): Access=1 Proxy='' Bypass=''"));
}

TEST(SystemProxy, SystemProxyFromTheEnvironment)
{
    LogCapture log;
    const struct {
        const char* https_proxy;
        const char* expected;
    } cases[] = {{"http://127.0.0.1:3128", "127.0.0.1:3128"},
                 {"http://jo:pw@127.0.0.1:3128", "jo:pw@127.0.0.1:3128"},
                 {nullptr, ""}};
    ScopedEnvironment env;
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "no_proxy"})
        env.Remove(name);
    for (const auto& c : cases) {
        if (c.https_proxy)
            env.Set("https_proxy", c.https_proxy);
        else
            env.Remove("https_proxy");
        EXPECT_EQ(SystemProxyFor("https://config.example:443/", 5000), c.expected);
    }
    EXPECT_TRUE(log.Contains("NetUtilsWinGetProxy(https://config.example:443/)"));
    EXPECT_TRUE(log.Contains("NetUtilsWinGetProxy: Proxy='jo:******@127.0.0.1:3128'")) << log.Text();
    EXPECT_EQ(log.Text().find(":pw@"), std::string::npos) << "the password reached the log: " << log.Text();
}

}  // namespace
