// SPDX-License-Identifier: MIT
#include "net/AddressEntry.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>

// Reads the family of a sockaddr_storage and views it as sockaddr_in or sockaddr_in6 to give its
// length or numeric text, or to set its port. Any other family gives 0, an empty string, or leaves
// the entry as it was.
socklen_t AddressLength(const AddressEntry& entry)
{
    switch (entry.ss_family) {
    case AF_INET:
        return sizeof(sockaddr_in);
    case AF_INET6:
        return sizeof(sockaddr_in6);
    default:
        return 0;
    }
}

std::string AddressText(const AddressEntry& entry)
{
    char text[INET6_ADDRSTRLEN] = "";
    const void* address = nullptr;
    if (entry.ss_family == AF_INET)
        address = &reinterpret_cast<const sockaddr_in*>(&entry)->sin_addr;
    else if (entry.ss_family == AF_INET6)
        address = &reinterpret_cast<const sockaddr_in6*>(&entry)->sin6_addr;
    // A failing inet_ntop also gives the empty string.
    if (address == nullptr || inet_ntop(entry.ss_family, address, text, sizeof text) == nullptr)
        return {};
    return text;
}

void SetAddressPort(AddressEntry& entry, unsigned port)
{
    // Only the low 16 bits of `port` are kept, so 65536 is stored as port 0.
    const auto networkPort = htons(static_cast<uint16_t>(port));
    if (entry.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&entry)->sin_port = networkPort;
    else if (entry.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&entry)->sin6_port = networkPort;
}
