// SPDX-License-Identifier: MIT
#include "protocol/KerberosTicket.h"

#include "base/Log.h"
#include "platform/k5/k5.h"
#include "protocol/KerberosErrorHook.h"
#include "protocol/KerberosImportProgram.h"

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
    explicit TicketRecord(k5_context context) : context_(context) {}
    ~TicketRecord() { k5_clear_ticket(context_, &ticket_); }
    TicketRecord(const TicketRecord&) = delete;
    TicketRecord& operator=(const TicketRecord&) = delete;
    k5_ticket* Get() { return &ticket_; }

private:
    k5_context context_;
    k5_ticket ticket_{};
};

// Each request the library offers, in order, until one gives a ticket. Requests that cannot
// succeed on this system are still made, so every system logs the same sequence.
bool TryServiceTicket(const wxString& principal, k5_context context, k5_ticket* ticket, wxString& reason)
{
    LogPrintfWide("Trying to get k5 ticket for '%s'\n", principal);
    const ServicePrincipal parts = SplitServicePrincipal(principal);
    reason.clear();
    const auto request = [&] {
        return k5_get_service_ticket_gss(context, parts.service.c_str(), parts.host.c_str(), ticket);
    };
    k5_set_use_sspi(context, 1);
    long code = request();
    if (code == 0)
        return true;
    k5_set_use_sspi(context, 0);
    code = request();
    if (code == 0)
        return true;
    if (k5_mslsa_check_registry() != 0)
        k5_mslsa_set_registry(1);
    if (k5_ms2mit(context) == 0) {
        code = request();
        if (code == 0)
            return true;
    }
    if (RunImportProgram()) {
        code = request();
        if (code == 0)
            return true;
    }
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
