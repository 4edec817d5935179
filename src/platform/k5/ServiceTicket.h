// SPDX-License-Identifier: MIT
// One GSS-API service ticket request: the first krb5 context token for "service@host",
// initiated with the user's default credentials, as Base64 text.
#pragma once

#include "platform/k5/k5.h"

#include <string>

namespace k5 {

// 0 with `ticket` filled, or an error code of the library's table.
long RequestServiceTicket(const std::string& service, const std::string& host, k5_ticket& ticket);

// Wipes and frees what `ticket` holds and leaves it empty.
void ClearTicket(k5_ticket& ticket);

}  // namespace k5
