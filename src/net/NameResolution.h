// SPDX-License-Identifier: MIT
// Name resolution for the connection: every address of both families, logged.
#pragma once

#include "net/AddressEntry.h"

#include <cstddef>

// The IPv4 and IPv6 entries for `host` in the system's order, at most `capacity`; on failure
// `reason` receives the system's text (empty when the name has no address).
[[nodiscard]] bool ResolveHost(const char* host, unsigned port, AddressEntry* entries, unsigned capacity,
                               unsigned& count, char* reason, size_t reasonSize);
