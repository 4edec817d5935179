// SPDX-License-Identifier: MIT
#include "net/NameResolution.h"

#include "base/Log.h"

#include <netdb.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool ResolveHost(const char* host, unsigned port, AddressEntry* entries, unsigned capacity, unsigned& count,
                 char* reason, size_t reasonSize)
{
    count = 0;
    if (reason != nullptr && reasonSize > 0)
        reason[0] = '\0';
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    const int status = getaddrinfo(host, nullptr, &hints, &results);
    if (status != 0) {
        const char* text = status == EAI_SYSTEM ? strerror(errno) : gai_strerror(status);
        if (reason != nullptr && reasonSize > 0)
            snprintf(reason, reasonSize, "%s", text);
        return false;
    }
    for (const addrinfo* entry = results; entry != nullptr && count < capacity; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6)
            continue;
        if (entry->ai_addrlen > sizeof(AddressEntry))
            continue;
        AddressEntry& target = entries[count++];
        target = AddressEntry{};
        memcpy(&target, entry->ai_addr, entry->ai_addrlen);
        SetAddressPort(target, port);
        LogPrintf("entry %u: %s:%u\n", count, AddressText(target).c_str(), port);
    }
    freeaddrinfo(results);
    return count > 0;
}
