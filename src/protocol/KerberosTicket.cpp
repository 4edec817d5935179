// SPDX-License-Identifier: MIT
#include "protocol/KerberosTicket.h"

#include <wx/intl.h>

bool GetKerberosTicket(const wxString&, wxString&, wxString& reason)
{
    reason = _("Kerberos sign-on is not available");
    return false;
}
