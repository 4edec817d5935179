// SPDX-License-Identifier: MIT
#include "net/NameResolution.h"

#include "base/Log.h"
#include "platform/hw_address.h"
#include "platform/proxy_discovery.h"

#include <wx/tokenzr.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

bool ResolveHost(const char* host, unsigned port, AddressEntry* entries, unsigned capacity, unsigned& count,
                 char* reason, size_t reasonSize)
{
    count = 0;
    if (reason != nullptr && reasonSize > 0)
        reason[0] = '\0';
    addrinfo hints{};
    hints.ai_family = AF_INET;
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
        if (entry->ai_family != AF_INET || entry->ai_addrlen != sizeof(AddressEntry))
            continue;
        AddressEntry& target = entries[count++];
        memcpy(&target, entry->ai_addr, sizeof target);
        target.sin_port = htons(static_cast<uint16_t>(port));
        char dotted[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &target.sin_addr, dotted, sizeof dotted);
        LogPrintf("entry %u: %s:%u\n", count, dotted, port);
    }
    freeaddrinfo(results);
    return count > 0;
}

wxString PickProxyEntry(const wxString& scheme, const wxString& list)
{
    if (list.empty())
        return wxString();
    wxStringTokenizer entries(list, "\t\r\n ;", wxTOKEN_STRTOK);
    while (entries.HasMoreTokens()) {
        const wxString entry = entries.GetNextToken();
        wxString value = entry;
        const int equals = entry.Find('=');
        if (equals != wxNOT_FOUND) {
            if (entry.Left(equals) != scheme)
                continue;
            value = entry.Mid(equals + 1);
        }
        const int separator = value.Find("://");
        if (separator != wxNOT_FOUND) {
            if (value.Left(separator + 1) != "http:")
                continue;
            value = value.Mid(separator + 3);
        }
        LogPrintfWide("NetUtilsWinGetProxy: Proxy='%s'", value);
        return value;
    }
    LogPrintfWide("NetUtilsWinGetProxy: no proxy found in '%s'", list);
    return wxString();
}

namespace {

// The log has always shown the answer with these access numbers: 1 no proxy, 3 named proxies.
constexpr int kLoggedDirectAccess = 1;
constexpr int kLoggedNamedProxies = 3;

}  // namespace

wxString PickProxy(const wxArrayString& proxies, const char* source)
{
    const wxString list = wxJoin(proxies, ';', '\0');
    LogPrintfWide("NetUtilsWinGetProxy: ProxyInfo(%s): Access=%d Proxy='%s' Bypass='%s'", source,
                  proxies.empty() ? kLoggedDirectAccess : kLoggedNamedProxies, list, wxString());
    if (proxies.empty())
        return wxString();
    return PickProxyEntry("https", list);
}

wxString SystemProxyFor(const wxString& url, unsigned timeoutMs)
{
    LogPrintfWide("NetUtilsWinGetProxy(%s)\n", url);
    const SystemProxyAnswer answer = DiscoverSystemProxy(url, timeoutMs);
    if (answer.timedOut) {
        LogPrintf("NetUtilsWinGetProxy: libproxy gave no answer within %u ms", timeoutMs);
        return wxString();
    }
    return PickProxy(answer.proxies, "libproxy");
}

wxString HardwareAddressFor(int socket)
{
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (socket < 0 || getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return wxString();
    return HardwareAddressForLocalAddress(reinterpret_cast<const sockaddr*>(&local));
}
