// SPDX-License-Identifier: MIT
// A URL as the user types it into "Open URL...", made into one routing can take.
#pragma once

#include <wx/string.h>

class AgentConfiguration;

// `typed` without its surrounding blanks. A URL without a scheme ("www.example.org",
// "intranet:8080/app") gets "https://" when an engine's zones accept it so, else "http://"; one
// with a scheme is left as it is.
wxString CompleteTypedUrl(const AgentConfiguration& configuration, const wxString& typed);
