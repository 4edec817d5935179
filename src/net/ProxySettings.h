// SPDX-License-Identifier: MIT
// The process-wide proxy settings: none, automatic (the system's proxy for the server) or a
// manual host and port, and the Basic credentials the user gave. Changed on the GUI thread,
// read by the connection worker; every access goes through the lock.
#pragma once

#include "base/SensitiveValue.h"

#include <wx/string.h>
#include <wx/thread.h>

#include <cstdint>

class ProxySettings {
public:
    enum Mode : int32_t { kNone = 0, kAutomatic = 1, kManual = 2 };

    static constexpr unsigned kAutomaticTimeoutMs = 2000;

    static ProxySettings& Get();

    // Manual values must parse as host:port; automatic mode takes no value and asks the
    // system for the configured server. False leaves the settings unchanged.
    [[nodiscard]] bool SetProxy(int32_t mode, const wxString& value);
    bool IsProxyEnabled();
    [[nodiscard]] bool GetProxyHostPort(wxString& host, uint16_t& port);
    int32_t GetMode();
    wxString GetHostPort();
    // "Proxy-Authorization: Basic <token>\r\n", or empty text without credentials.
    SensitiveValue GetAuthorizationHeader();
    // Stores "user:password" (ISO-8859-1 when it fits, else UTF-8) as a Basic token.
    void SetCredentials(const wxString& user, const wxString& password);

    static bool CheckHostPort(const wxString& text, wxString* reason);
    // The system's proxy for "https://<server>/" (host:port, ":80" added when it names no
    // port), or empty text.
    static wxString DiscoverProxyFor(const wxString& server, unsigned timeoutMs);

    // Tests only: back to automatic mode without proxy or credentials.
    void Reset();

private:
    ProxySettings() = default;

    wxCriticalSection lock;
    int32_t mode = kAutomatic;
    wxString hostPort;
    SensitiveValue authToken;
};
