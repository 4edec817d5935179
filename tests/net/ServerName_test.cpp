// SPDX-License-Identifier: MIT
// What users type or paste as the server, and how the connection reads a configured name.
#include "net/HostPort.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kDefaultPort = 443;

TEST(ServerName, PastedTextBecomesTheServer)
{
    const struct {
        const char* text;
        const char* server;  // null: refused with `reason`
        const char* reason;
    } cases[] = {
        // What browsers put in the clipboard.
        {"https://srv.example:4433/", "srv.example:4433", nullptr},
        {"https://srv.example:4433/agent/login?next=/#top", "srv.example:4433", nullptr},
        {"srv.example:4433/", "srv.example:4433", nullptr},
        {"HTTPS://Srv.Example:4433", "Srv.Example:4433", nullptr},
        {"  https://srv.example:4433/  ", "srv.example:4433", nullptr},
        {"https://jo:secret@srv.example:4433/", "srv.example:4433", nullptr},
        // Without a port the default port applies later: none is added.
        {"https://srv.example/", "srv.example", nullptr},
        {"http://srv.example", "srv.example", nullptr},
        {"srv.example", "srv.example", nullptr},
        {"srv.example:4433", "srv.example:4433", nullptr},
        {"192.0.2.7:4433", "192.0.2.7:4433", nullptr},
        {"srv.example:04433", "srv.example:4433", nullptr},
        // IPv6 literals keep their brackets, with or without a port.
        {"https://[2001:db8::7]:4433/", "[2001:db8::7]:4433", nullptr},
        {"[2001:db8::7]:4433", "[2001:db8::7]:4433", nullptr},
        {"[::1]", "[::1]", nullptr},
        {"https://[::1]/", "[::1]", nullptr},
        {"", "", nullptr},
        // Garbage, each with the reason the user is told.
        {"2001:db8::7", nullptr, "an IPv6 address must be written in brackets: [address]:port"},
        {"[2001:db8::7]4433", nullptr, "invalid character after the IPv6 address"},
        {"[srv.example]:4433", nullptr, "invalid IPv6 address in brackets"},
        {"[::1:4433", nullptr, "no closing bracket (]) after the IPv6 address"},
        {"srv.example:44x3", nullptr, "port contains non digit characters"},
        {"srv.example:", nullptr, "no port after colon (:)"},
        {"srv.example:0", nullptr, "port number is 0"},
        {"srv.example:70000", nullptr, "port number is greater than allowed"},
        {"https://", nullptr, "no server name"},
        {"https:///path", nullptr, "no server name"},
        {"://srv.example", nullptr, "invalid URL scheme"},
        {"h ttps://srv.example", nullptr, "invalid URL scheme"},
        {"srv example", nullptr, "invalid character in hostname"},
        {"srv.example:4433:1", nullptr, "invalid character in hostname"},
        {":4433", nullptr, "no host before colon (:)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        wxString server = "untouched";
        wxString reason;
        const bool ok = NormalizeServerName(wxString::FromUTF8(c.text), server, &reason);
        ASSERT_EQ(ok, c.server != nullptr) << reason;
        if (ok)
            EXPECT_EQ(server, c.server);
        else
            EXPECT_EQ(reason, c.reason);
    }
}

TEST(ServerName, ConfiguredNameGivesHostAndPort)
{
    const struct {
        const char* server;
        const char* host;  // null: refused
        unsigned port;
    } cases[] = {
        {"srv.example", "srv.example", kDefaultPort},
        {"srv.example:4433", "srv.example", 4433},
        {"[2001:db8::7]:4433", "2001:db8::7", 4433},
        {"[::1]", "::1", kDefaultPort},
        {"srv.example:", nullptr, 0},
        {"srv.example:x", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        wxString host;
        uint16_t port = 0;
        const bool ok = SplitServerName(c.server, host, port, kDefaultPort);
        ASSERT_EQ(ok, c.host != nullptr);
        if (ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(ServerName, HostNameForTheKerberosService)
{
    const struct {
        const char* text;
        const char* host;
    } cases[] = {
        {"srv.example:4433", "srv.example"},
        {"srv.example", "srv.example"},
        {"https://srv.example:4433/", "srv.example"},
        {"srv.example:", "srv.example"},  // while the port is being typed
        {"[2001:db8::7]:4433", "2001:db8::7"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerHostName(c.text), c.host) << c.text;
}

}  // namespace
