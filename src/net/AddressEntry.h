// SPDX-License-Identifier: MIT
// One resolved IPv4 address, in the layout connect() takes.
#pragma once

#include <netinet/in.h>

using AddressEntry = sockaddr_in;
static_assert(sizeof(AddressEntry) == 16, "an address entry is a 16-byte IPv4 socket address");

// Room the connection sequence gives the resolver.
constexpr unsigned kMaxAddressEntries = 32;
