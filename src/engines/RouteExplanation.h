// SPDX-License-Identifier: MIT
// Why a URL goes where it goes: the routing decision for a request, told one fact a line
// ("key: value") for administrators and their scripts. Nothing is started or changed.
#pragma once

#include "engines/RouteDecision.h"

#include <wx/string.h>

class AgentConfiguration;
class BrowserDiscovery;

// Exit statuses of the explanation.
enum ExplainStatus { kExplainOpens = 0, kExplainRefused = 1, kExplainBadConfiguration = 2 };

// Appends the explanation to `out` and answers whether the URL would open somewhere.
ExplainStatus ExplainRoute(AgentConfiguration& configuration, const OpenUrlRequest& request,
                           const ExternalBrowserSetting& externalBrowser, BrowserDiscovery& discovery, wxString& out);
