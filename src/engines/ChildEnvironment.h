// SPDX-License-Identifier: MIT
// The environment a browser or engine program starts with. It is built for the child alone:
// the agent's own environment never changes, since the connection worker may read it at any
// moment (name resolution, the TLS library, proxy discovery).
#pragma once

#include "config/TextMap.h"

#include <wx/utils.h>

// The agent's environment with every entry of `entries` set over it; each entry is logged. A
// name no variable can have (empty, or holding "=" or a zero character) or a value with a zero
// character is left out, and the answer is then false with the reason in `error`; the other
// entries are still set.
[[nodiscard]] bool BuildChildEnvironment(const TextMap& entries, wxEnvVariableHashMap& environment,
                                         wxString& error);
