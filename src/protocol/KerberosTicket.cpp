// SPDX-License-Identifier: MIT
#include "protocol/KerberosTicket.h"

#include "base/Log.h"
#include "platform/k5/k5.h"
#include "protocol/KerberosErrorHook.h"

#include "platform/k5/ComErr.h"

#include <string>

namespace {

struct ServicePrincipal {
    std::string service;
    std::string host;
};

// At the first "@", or when there is none at the first "/"; with neither both parts are empty
// and the library's refusal becomes the reason.
ServicePrincipal SplitServicePrincipal(const wxString& text)
{
    size_t separator = text.find('@');
    if (separator == wxString::npos)
        separator = text.find('/');
    if (separator == wxString::npos)
        return {};
    return {std::string(text.Left(separator).mb_str(wxConvLibc)),
            std::string(text.Mid(separator + 1).mb_str(wxConvLibc))};
}

// Owns the library's ticket record; what it holds is wiped when released.
class TicketRecord {
public:
    explicit TicketRecord(k5_context k5Context) : context(k5Context) {}
    ~TicketRecord() { k5_clear_ticket(context, &ticket); }
    TicketRecord(const TicketRecord&) = delete;
    TicketRecord& operator=(const TicketRecord&) = delete;
    k5_ticket* Get() { return &ticket; }

private:
    k5_context context;
    k5_ticket ticket{};
};

// The login has put the user's tickets into the credential cache; GSS-API asks the KDC for the
// service's ticket from there. On failure `reason` is what GSS-API said.
bool TryServiceTicket(const wxString& principal, k5_context context, k5_ticket* ticket, wxString& reason)
{
    LogPrintfWide("Trying to get k5 ticket for '%s'\n", principal);
    const ServicePrincipal parts = SplitServicePrincipal(principal);
    reason.clear();
    const long code = k5_get_service_ticket_gss(context, parts.service.c_str(), parts.host.c_str(), ticket);
    if (code == 0)
        return true;
    reason = wxString(error_message(code), wxConvISO8859_1);
    return false;
}

}  // namespace

bool GetKerberosTicket(const wxString& service, SensitiveValue& ticket, wxString& reason)
{
    InstallKerberosErrorHook();
    reason.clear();
    ticket.Wipe();
    k5_context context = nullptr;
    if (k5_init_context(&context, nullptr) != 0)
        return false;
    {
        TicketRecord record(context);
        if (TryServiceTicket(service, context, record.Get(), reason) && record.Get()->text != nullptr)
            ticket.AppendBytes(record.Get()->text, record.Get()->length, false);
    }
    k5_free_context(context);
    return !ticket.IsEmpty();
}
