// SPDX-License-Identifier: MIT
// One set of connection parameters: what the connection dialog shows and what a named profile
// or the record of the last connection holds. The password lives in memory only.
#pragma once

#include "base/SensitiveValue.h"
#include "settings/ConnectionParameters.h"

#include <wx/string.h>

#include <cstdint>

struct ProfileRecord {
    wxString name;
    wxString server;
    wxString user;
    wxString service;
    SensitiveValue password;
    ProxyMode proxyMode = ProxyMode::Automatic;
    wxString proxyText;

    // Kerberos single sign-on when only a service is given; the login form otherwise. Derived
    // every time, never stored.
    bool IsKerberosForm() const { return user.empty() && password.IsEmpty() && !service.empty(); }
    // Every field, the password by its clear bytes, texts exactly.
    bool Equals(const ProfileRecord& other) const;

    // "Auto" and "None" in any case name those modes; any other text, even an empty one, is a
    // manual proxy.
    void SetProxyFromText(const wxString& text);
    // The stored form of the proxy fields: "None", "Auto" or the manual text.
    wxString ProxyValue() const;

    // The parameters a connection with this record uses: Kerberos when the form is, the
    // password login otherwise. The proxy choice carries the mode and the manual text only;
    // automatic discovery happens when the parameters are applied.
    ConnectionParameters ToParameters() const;
};
