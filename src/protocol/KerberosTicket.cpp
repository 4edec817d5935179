// SPDX-License-Identifier: MIT
#include "protocol/KerberosTicket.h"

#include <wx/intl.h>

#include <atomic>

namespace {

std::atomic<KerberosTicketSource> ticketSource{nullptr};

}  // namespace

void SetKerberosTicketSource(KerberosTicketSource source)
{
    ticketSource = source;
}

bool GetKerberosTicket(const wxString& service, wxString& ticket, wxString& reason)
{
    const KerberosTicketSource source = ticketSource;
    if (source == nullptr) {
        reason = _("Kerberos sign-on is not available");
        return false;
    }
    return source(service, ticket, reason);
}
