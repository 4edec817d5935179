// SPDX-License-Identifier: MIT
#include "net/SystemProxy.h"

#include "base/Log.h"
#include "base/UrlPasswords.h"
#include "platform/proxy_discovery.h"

#include <wx/tokenzr.h>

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
        LogPrintfWide("NetUtilsWinGetProxy: Proxy='%s'", HideProxyPassword(value));
        return value;
    }
    LogPrintfWide("NetUtilsWinGetProxy: no proxy found in '%s'", HideUrlPasswords(list));
    return wxString();
}

namespace {

// The log has always shown the answer with these access numbers: 1 no proxy, 3 named proxies.
constexpr int kLoggedDirectAccess = 1;
constexpr int kLoggedNamedProxies = 3;

}  // namespace

wxString PickProxy(const wxArrayString& proxies, const char* source)
{
    // The '\0' escape character means no escaping is added to the joined list.
    const wxString list = wxJoin(proxies, ';', '\0');
    LogPrintfWide("NetUtilsWinGetProxy: ProxyInfo(%s): Access=%d Proxy='%s' Bypass='%s'", source,
                  proxies.empty() ? kLoggedDirectAccess : kLoggedNamedProxies, HideUrlPasswords(list), wxString());
    if (proxies.empty())
        return wxString();
    return PickProxyEntry("https", list);
}

wxString SystemProxyFor(const wxString& url, unsigned timeoutMs)
{
    LogPrintfWide("NetUtilsWinGetProxy(%s)\n", url);
    const SystemProxyAnswer answer = DiscoverSystemProxy(url, timeoutMs);
    // A late answer is treated like no proxy, so the connection goes direct.
    if (answer.timedOut) {
        LogPrintf("NetUtilsWinGetProxy: libproxy gave no answer within %u ms", timeoutMs);
        return wxString();
    }
    return PickProxy(answer.proxies, "libproxy");
}
