// SPDX-License-Identifier: MIT
#include "net/NameResolution.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace {

unsigned PortOf(const AddressEntry& entry)
{
    return entry.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6*>(&entry)->sin6_port)
                                       : ntohs(reinterpret_cast<const sockaddr_in*>(&entry)->sin_port);
}

// Numeric names of either family resolve to themselves with the port; the log names each entry.
TEST(NameResolution, NumericAddressesOfBothFamilies)
{
    const struct {
        const char* host;
        int family;
        const char* logged;
    } cases[] = {
        {"127.0.0.1", AF_INET, "entry 1: 127.0.0.1:4433"},
        {"::1", AF_INET6, "entry 1: ::1:4433"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        AddressEntry entries[2];
        unsigned count = 0;
        char reason[128];
        ASSERT_TRUE(ResolveHost(c.host, 4433, entries, 2, count, reason, sizeof reason)) << c.host << ": " << reason;
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(entries[0].ss_family, c.family);
        EXPECT_EQ(PortOf(entries[0]), 4433u);
        EXPECT_EQ(AddressText(entries[0]), c.host);
        EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
    }
}

// A name with addresses of both families gives both, up to the capacity it is given.
TEST(NameResolution, NamesGiveBothFamiliesUpToCapacity)
{
    AddressEntry entries[kMaxAddressEntries];
    unsigned count = 0;
    char reason[128];
    ASSERT_TRUE(ResolveHost("localhost", 443, entries, kMaxAddressEntries, count, reason, sizeof reason)) << reason;
    bool v4 = false;
    for (unsigned i = 0; i < count; ++i) {
        v4 = v4 || entries[i].ss_family == AF_INET;
        EXPECT_EQ(PortOf(entries[i]), 443u);
    }
    EXPECT_TRUE(v4);
    ASSERT_TRUE(ResolveHost("localhost", 443, entries, 1, count, reason, sizeof reason));
    EXPECT_EQ(count, 1u);
}

TEST(NameResolution, FailureGivesTheSystemsReasonCutToItsBuffer)
{
    AddressEntry entries[2];
    unsigned count = 0;
    char reason[128];
    EXPECT_FALSE(ResolveHost("no-such-host.invalid", 1, entries, 2, count, reason, 12));
    EXPECT_EQ(count, 0u);
    EXPECT_GT(strlen(reason), 0u);
    EXPECT_LT(strlen(reason), 12u) << "the reason is cut to its buffer";
}

}  // namespace
