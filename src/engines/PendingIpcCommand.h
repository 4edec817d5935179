// SPDX-License-Identifier: MIT
#pragma once

#include <wx/string.h>

#include <cstdint>

// A request that arrived while another was being sent; it is sent later or dropped at its
// deadline.
struct PendingIpcCommand {
    int64_t deadline = 0;  // milliseconds since 1970-01-01 UTC
    wxString topic;
    wxString data;
    wxString service;
};
