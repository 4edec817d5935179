// SPDX-License-Identifier: MIT
#include "net/ProxySettings.h"

#include "base/Base64.h"
#include "base/Log.h"
#include "net/HostPort.h"
#include "net/NameResolution.h"
#include "settings/AgentSettings.h"

#include <wx/strconv.h>

#include <vector>

// Created on the first call and never deleted, so it outlives other static objects during
// shutdown. Since C++11, the first call initialises the local static safely even when several
// threads make it at once.
ProxySettings& ProxySettings::Get()
{
    static ProxySettings* instance = new ProxySettings;
    return *instance;
}

// Parses into throwaway locals, so only the verdict and the optional `reason` come back to the
// caller.
bool ProxySettings::CheckHostPort(const wxString& text, wxString* reason)
{
    wxString host;
    uint16_t port = 0;
    return ParseHostPort(text, host, port, reason);
}

// An empty server gives an empty URL to SystemProxyFor. Any ':' in the answer counts as a port, so
// "proxy.local" becomes "proxy.local:80" while "proxy.local:3128" is kept as it is.
wxString ProxySettings::DiscoverProxyFor(const wxString& server, unsigned timeoutMs)
{
    const wxString url = server.empty() ? wxString() : wxString::Format("https://%s/", server);
    wxString proxy = SystemProxyFor(url, timeoutMs);
    if (!proxy.empty() && proxy.Find(':') == wxNOT_FOUND)
        proxy += ":80";
    return proxy;
}

// The checks and the system query, which can take up to kAutomaticTimeoutMs, run before the lock
// is taken. Readers on other threads are not held up, and mode and hostPort still change together.
// kNone stores `value` unchecked.
bool ProxySettings::SetProxy(int32_t newMode, const wxString& value)
{
    wxString stored = value;
    if (newMode == kManual && !CheckHostPort(value, nullptr))
        return false;
    if (newMode == kAutomatic) {
        if (!value.empty())
            return false;
        // The agent settings may not exist yet; the query is then made with an empty server.
        const wxString server = AgentSettings::Get() ? AgentSettings::Get()->GetServerName() : wxString();
        stored = DiscoverProxyFor(server, kAutomaticTimeoutMs);
        LogPrintfWide("SetProxy Proxy for '%s' = '%s'", server, stored);
        // An empty answer is accepted: automatic mode with no proxy, which IsProxyEnabled reports
        // as disabled.
        if (!stored.empty() && !CheckHostPort(stored, nullptr))
            return false;
    }
    wxCriticalSectionLocker locker(lock);
    mode = newMode;
    hostPort = stored;
    return true;
}

bool ProxySettings::IsProxyEnabled()
{
    wxCriticalSectionLocker locker(lock);
    // Manual mode counts as enabled without looking at hostPort, because SetProxy refuses a manual
    // value that does not parse.
    return mode == kManual || (mode == kAutomatic && !hostPort.empty());
}

bool ProxySettings::GetProxyHostPort(wxString& host, uint16_t& port)
{
    wxCriticalSectionLocker locker(lock);
    // Parses the stored text on each call; in kNone or an empty automatic answer it fails and the
    // outputs carry no proxy.
    return ParseHostPort(hostPort, host, port);
}

int32_t ProxySettings::GetMode()
{
    wxCriticalSectionLocker locker(lock);
    return mode;
}

wxString ProxySettings::GetHostPort()
{
    wxCriticalSectionLocker locker(lock);
    return hostPort;
}

wxString ProxySettings::GetAuthorizationHeader()
{
    wxCriticalSectionLocker locker(lock);
    if (authToken.IsEmpty())
        return wxString();
    return "Proxy-Authorization: Basic " + authToken.ToText() + "\r\n";
}

void ProxySettings::SetCredentials(const wxString& user, const wxString& password)
{
    SensitiveValue credentials;
    credentials.AppendText(user + ":" + password, false);
    SensitiveValue clear = credentials.UnmaskedCopy();
    wxString text = clear.ToText();
    // Proxies expect ISO-8859-1; a text it cannot hold goes as UTF-8.
    wxCharBuffer bytes = text.mb_str(wxConvISO8859_1);
    size_t length = bytes.length();
    // A character outside ISO-8859-1 (for example "€") gives a null or empty buffer from a
    // non-empty text. "é" fits and goes as one byte, while "€" falls back to three UTF-8 bytes.
    if (bytes.data() == nullptr || (length == 0 && !text.empty())) {
        LogPrintfWide("Failed to convert auth string (%s) to iso8859-1 for HTTP authentication. Using utf-8.",
                      user + ":******");
        bytes = text.utf8_str();
        length = bytes.length();
    }
    SensitiveValue token;
    token.SetText(Base64EncodeToString(bytes.data(), length));
    // The encoded bytes and the plain text copy are overwritten once the token exists. The lock is
    // held only for the final assignment.
    memset(bytes.data(), 0, length);
    text.assign(text.length(), ' ');
    wxCriticalSectionLocker locker(lock);
    authToken.Assign(token, true);
}

void ProxySettings::Reset()
{
    wxCriticalSectionLocker locker(lock);
    mode = kAutomatic;
    hostPort.clear();
    authToken.Wipe();
}
