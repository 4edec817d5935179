// SPDX-License-Identifier: MIT
// "host:port" texts as the connection sequence and the connection dialog take them.
#pragma once

#include <wx/string.h>

#include <cstdint>

// Splits at the last ':'; on failure `reason` (optional) says what is wrong, in the user's
// language.
[[nodiscard]] bool ParseHostPort(const wxString& text, wxString& host, uint16_t& port, wxString* reason = nullptr);
