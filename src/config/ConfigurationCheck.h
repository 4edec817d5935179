// SPDX-License-Identifier: MIT
// An administrator's check of a configuration document before it is served: what the agent's
// reader makes of it, which engines are usable, which packages they need, and patterns that can
// never match. One fact a line ("key: value").
#pragma once

#include <wx/string.h>

#include <string_view>

enum CheckStatus { kCheckClean = 0, kCheckWarnings = 1, kCheckErrors = 2 };

// Reads `bytes` (plain, gzip or zlib) as the agent does and appends the findings to `out`.
CheckStatus CheckConfigurationDocument(std::string_view bytes, wxString& out);

// Some text matches both wildcard patterns (same rules as MatchesWildcard).
bool PatternsOverlap(const wxString& first, const wxString& second);
