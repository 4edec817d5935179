// SPDX-License-Identifier: MIT
#include "net/NameResolution.h"

#include "NetTestSupport.h"
#include "platform/hw_address.h"
#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <arpa/inet.h>
#include <unistd.h>

namespace {

TEST(NameResolution, PickProxyEntry)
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

TEST(NameResolution, PickProxyTakesTheHttpsEntryOfTheSystemsAnswer)
{
    LogCapture log;
    wxArrayString named;
    named.Add("https=p:1");
    EXPECT_EQ(PickProxy(named, "Static"), "p:1");
    EXPECT_TRUE(log.Contains("NetUtilsWinGetProxy: ProxyInfo(Static): Access=3 Proxy='https=p:1' Bypass=''"));
    EXPECT_EQ(PickProxy(wxArrayString(), "Static"), "");
    EXPECT_TRUE(log.Contains("NetUtilsWinGetProxy: ProxyInfo(Static): Access=1 Proxy='' Bypass=''"));
}

TEST(NameResolution, SystemProxyFromTheEnvironment)
{
    LogCapture log;
    const struct {
        const char* https_proxy;
        const char* expected;
    } cases[] = {{"http://127.0.0.1:3128", "127.0.0.1:3128"}, {nullptr, ""}};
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
}

TEST(NameResolution, ResolveKeepsIpv4InOrderUpToCapacity)
{
    LogCapture log;
    AddressEntry entries[2];
    unsigned count = 0;
    char reason[128];
    ASSERT_TRUE(ResolveHost("127.0.0.1", 4433, entries, 2, count, reason, sizeof reason));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(entries[0].sin_family, AF_INET);
    EXPECT_EQ(ntohs(entries[0].sin_port), 4433);
    EXPECT_TRUE(log.Contains("entry 1: 127.0.0.1:4433"));

    EXPECT_FALSE(ResolveHost("no-such-host.invalid", 1, entries, 2, count, reason, 12));
    EXPECT_GT(strlen(reason), 0u);
    EXPECT_LT(strlen(reason), 12u) << "the reason is cut to its buffer";
}

TEST(NameResolution, HardwareAddressOfALoopbackConnection)
{
    const unsigned char mac[] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    EXPECT_EQ(FormatHardwareAddress(mac, sizeof mac), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(FormatHardwareAddress(mac, 0), "");

    LoopbackListener listener;
    RecordingTask task;
    PlainChannel channel(&task);
    const AddressEntry entry = LoopbackEntry(listener.Port());
    ASSERT_TRUE(channel.QuickConnect("lo", &entry, 1));
    EXPECT_EQ(channel.GetHardwareAddress(), "00:00:00:00:00:00");
    EXPECT_EQ(HardwareAddressFor(-1), "");
}

}  // namespace
