// SPDX-License-Identifier: MIT
#include "platform/k5/k5.h"

#include "platform/k5/ErrorTable.h"
#include "platform/k5/ServiceTicket.h"

#include <krb5/krb5.h>

#include <new>

struct k5_context_data {
    bool useSecurityProvider = false;
};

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

long k5_set_use_sspi(k5_context context, int use)
{
    if (context == nullptr)
        return ErrorCode(FixedError::kBadArgument);
    context->useSecurityProvider = use != 0;
    return 0;
}

long k5_get_service_ticket_gss(k5_context context, const char* service, const char* host, k5_ticket* ticket)
{
    if (context == nullptr || service == nullptr || host == nullptr || ticket == nullptr)
        return ErrorCode(FixedError::kBadArgument);
    k5::ClearTicket(*ticket);
    if (context->useSecurityProvider)
        return ErrorCode(FixedError::kNoSecurityProvider);
    return k5::RequestServiceTicket(service, host, *ticket);
}

int k5_mslsa_check_registry(void)
{
    return 0;
}

long k5_mslsa_set_registry(int)
{
    return 0;
}

long k5_ms2mit(k5_context)
{
    return ErrorCode(FixedError::kNoLogonTicket);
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
