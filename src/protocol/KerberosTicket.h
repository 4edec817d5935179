// SPDX-License-Identifier: MIT
// Where the Kerberos sign-on gets its service ticket. Each protocol client has its source; the
// agent's own is GetKerberosTicket.
#pragma once

#include "base/SensitiveValue.h"

#include <wx/string.h>

#include <functional>

// Fills `ticket` (base64 text) for `service`, or returns false with `reason` (may be empty).
// The ticket is a credential: it stays in a value that is wiped when released.
using KerberosTicketSource =
    std::function<bool(const wxString& service, SensitiveValue& ticket, wxString& reason)>;

// A service ticket for `service` ("service@host" or "service/host") from the user's Kerberos
// credentials, through the k5 library. Tries every way the library offers, in a fixed order that
// the log shows; on failure `reason` is the library's text for the last request, empty when
// Kerberos cannot be used at all. Worker thread only.
[[nodiscard]] bool GetKerberosTicket(const wxString& service, SensitiveValue& ticket, wxString& reason);
