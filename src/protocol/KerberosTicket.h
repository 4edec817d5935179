// SPDX-License-Identifier: MIT
// Where the Kerberos sign-on gets its service ticket. The ticket acquisition installs its
// source at start-up; until one is installed there is no ticket, and the reason says so.
#pragma once

#include <wx/string.h>

// Fills `ticket` (base64 text) for `service`, or returns false with `reason` (may be empty).
using KerberosTicketSource = bool (*)(const wxString& service, wxString& ticket, wxString& reason);

void SetKerberosTicketSource(KerberosTicketSource source);

[[nodiscard]] bool GetKerberosTicket(const wxString& service, wxString& ticket, wxString& reason);
