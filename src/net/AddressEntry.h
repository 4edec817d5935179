// SPDX-License-Identifier: MIT
// One resolved address, IPv4 or IPv6, in the layout connect() takes.
#pragma once

#include <sys/socket.h>

#include <string>

using AddressEntry = sockaddr_storage;

// Room the connection sequence gives the resolver.
constexpr unsigned kMaxAddressEntries = 32;

// The length connect() and bind() expect for the entry's family; 0 for an unknown family.
socklen_t AddressLength(const AddressEntry& entry);
// The numeric address without the port ("192.0.2.1", "::1"); empty for an unknown family.
std::string AddressText(const AddressEntry& entry);
void SetAddressPort(AddressEntry& entry, unsigned port);
