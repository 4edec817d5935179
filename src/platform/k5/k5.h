/* SPDX-License-Identifier: MIT */
/* Kerberos service tickets for the agent's single sign-on, over GSS-API with the krb5
 * mechanism and the user's default credential cache. Every call that can fail returns 0 on
 * success or a com_err code: error_message() gives its text, which for a failed ticket request
 * is what GSS-API itself says (gss_display_status), so it may name the cache or the principal. */
#ifndef CORVANE_K5_H
#define CORVANE_K5_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct k5_context_data* k5_context;

/* Filled by k5_get_service_ticket_gss; release with k5_clear_ticket, which wipes the text. */
typedef struct k5_ticket {
    char* text;    /* Base64 of the first context token, NUL-terminated; NULL when empty */
    size_t length; /* characters in text, without the terminator */
} k5_ticket;

/* `reserved` must be null. Fails when the Kerberos configuration cannot be loaded. */
long k5_init_context(k5_context* context, void* reserved);
/* A ticket for "service@host" (a host-based service name). Neither part may be empty: an
 * empty host would silently mean this machine. `ticket` must be zeroed or cleared. */
long k5_get_service_ticket_gss(k5_context context, const char* service, const char* host, k5_ticket* ticket);
void k5_clear_ticket(k5_context context, k5_ticket* ticket);
void k5_free_context(k5_context context);

#ifdef __cplusplus
}
#endif

#endif
