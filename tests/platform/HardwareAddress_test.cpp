// SPDX-License-Identifier: MIT
#include "platform/hw_address.h"

#include "support/Loopback.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

TEST(HardwareAddress, FormattedAndFoundForALoopbackConnection)
{
    // The expected text is uppercase hex pairs joined by colons, and a length of zero gives an
    // empty string.
    const unsigned char mac[] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    EXPECT_EQ(FormatHardwareAddress(mac, sizeof mac), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(FormatHardwareAddress(mac, 0), "");

    LoopbackListener listener;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const AddressEntry entry = LoopbackEntry(listener.Port());
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&entry), AddressLength(entry)), 0);
    // A TCP connection over loopback is expected to report the all-zero address, and an invalid
    // descriptor gives an empty string.
    EXPECT_EQ(HardwareAddressFor(fd), "00:00:00:00:00:00");
    ::close(fd);
    EXPECT_EQ(HardwareAddressFor(-1), "");
}

}  // namespace
