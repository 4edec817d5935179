// SPDX-License-Identifier: MIT
#include "platform/k5/k5.h"

#include "platform/k5/ErrorTable.h"
#include "platform/k5/ServiceTicket.h"

#include <krb5/krb5.h>

#include <new>

// Nothing per context yet: GSS-API keeps its state itself. The handle stays so that a request
// is always made within an initialised library.
struct k5_context_data {};

using k5::ErrorCode;
using k5::FixedError;

long k5_init_context(k5_context* context, void* reserved)
{
    if (context == nullptr || reserved != nullptr)
        return ErrorCode(FixedError::kBadArgument);
    *context = nullptr;
    // A broken configuration fails here, once, rather than in every request.
    krb5_context probe = nullptr;
    const krb5_error_code code = krb5_init_context(&probe);
    if (code != 0)
        return code;
    krb5_free_context(probe);
    *context = new (std::nothrow) k5_context_data;
    return *context != nullptr ? 0 : ErrorCode(FixedError::kBadArgument);
}

long k5_get_service_ticket_gss(k5_context context, const char* service, const char* host, k5_ticket* ticket)
{
    if (context == nullptr || service == nullptr || host == nullptr || ticket == nullptr)
        return ErrorCode(FixedError::kBadArgument);
    k5::ClearTicket(*ticket);
    return k5::RequestServiceTicket(service, host, *ticket);
}

void k5_clear_ticket(k5_context, k5_ticket* ticket)
{
    if (ticket != nullptr)
        k5::ClearTicket(*ticket);
}

void k5_free_context(k5_context context)
{
    delete context;
}
