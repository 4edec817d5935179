// SPDX-License-Identifier: MIT
// Where the Kerberos sign-on gets its service ticket. Each protocol client has its source; the
// agent's own is GetKerberosTicket.
#pragma once

#include <wx/string.h>

#include <functional>

// Fills `ticket` (base64 text) for `service`, or returns false with `reason` (may be empty).
using KerberosTicketSource = std::function<bool(const wxString& service, wxString& ticket, wxString& reason)>;

// The ticket from the user's Kerberos credentials. Until the ticket acquisition is part of the
// agent there is none, and the reason says so.
[[nodiscard]] bool GetKerberosTicket(const wxString& service, wxString& ticket, wxString& reason);
