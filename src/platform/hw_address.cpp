// SPDX-License-Identifier: MIT
#include "platform/hw_address.h"

#include "base/Log.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// The capacity of sockaddr_ll's sll_addr; an address with a longer sll_halen is skipped rather
// than read past it.
constexpr size_t kMaxHardwareAddressBytes = 8;

// Only the address bytes are compared, so ports never matter; any other family is logged and
// counts as no match.
bool SameAddress(const sockaddr* a, const sockaddr* b)
{
    if (a->sa_family != b->sa_family)
        return false;
    if (a->sa_family == AF_INET)
        return memcmp(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr,
                      &reinterpret_cast<const sockaddr_in*>(b)->sin_addr, sizeof(in_addr)) == 0;
    if (a->sa_family == AF_INET6)
        return memcmp(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr,
                      &reinterpret_cast<const sockaddr_in6*>(b)->sin6_addr, sizeof(in6_addr)) == 0;
    LogPrintf("Unsupported SOCKADDR family %d", a->sa_family);
    return false;
}

bool IsRunning(const ifaddrs* entry)
{
    // Both flags are needed: an interface that is up but not running does not count.
    return (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
}

}  // namespace

wxString FormatHardwareAddress(const unsigned char* bytes, size_t length)
{
    wxString text;
    for (size_t i = 0; i < length; ++i)
        text += wxString::Format(":%2.2X", bytes[i]);
    // E.g. bytes 00 1A give ":00:1A", and dropping the leading ':' leaves "00:1A"; zero bytes give
    // empty text.
    return text.empty() ? text : text.Mid(1);
}

wxString HardwareAddressForLocalAddress(const sockaddr* local)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return wxString();
    // First the hardware address of every running interface, then its IP addresses.
    std::map<std::string, wxString> hardware;
    // Keyed by interface name, since one interface's packet entry and its IP entries are separate
    // list entries.
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET || !IsRunning(entry))
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen <= kMaxHardwareAddressBytes)
            hardware[entry->ifa_name] = FormatHardwareAddress(link->sll_addr, link->sll_halen);
    }
    wxString result;
    // Stops at the first match; IP entries of interfaces missing from the map (not running, or
    // with too long an address) are skipped.
    for (const ifaddrs* entry = list; entry != nullptr && result.empty(); entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family == AF_PACKET)
            continue;
        const auto found = hardware.find(entry->ifa_name);
        if (found != hardware.end() && SameAddress(entry->ifa_addr, local))
            result = found->second;
    }
    freeifaddrs(list);
    return result;
}

wxString HardwareAddressFor(int socket)
{
    // sockaddr_storage is large enough for any family getsockname can return.
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    wxString address;
    if (socket >= 0 && getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        address = HardwareAddressForLocalAddress(reinterpret_cast<const sockaddr*>(&local));
    // Logged on failure too, with empty text.
    LogPrintfWide("NetUtilsGetHwAddrFor(%d) = %s", socket, address);
    return address;
}
