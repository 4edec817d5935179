// SPDX-License-Identifier: MIT
// What OpenUrl will do with a request, decided without doing any of it, so that the agent and
// its diagnostics give the same answer.
#pragma once

#include "config/EngineSelection.h"
#include "engines/UrlRouting.h"

#include <wx/string.h>

#include <vector>

class AgentConfiguration;
class EngineConfig;

enum class Route {
    kNotConfigured,        // no usable configuration: nothing happens
    kEngine,               // hand the URL to `engine`
    kFetchPackages,        // start a package retrieval for `engine`, then try again
    kPackagesStillMissing, // the retrieval did not bring them: `message`
    kExternalBrowser,      // the user's own browser
    kRefused,              // `message`
};

// What the external browser may be used for, from the DefaultBrowser setting.
struct ExternalBrowserSetting {
    bool enabled = true;   // false when the setting exists and is empty
    wxString command;      // the configured command, empty for the desktop's default
};

struct RouteDecision {
    Route route = Route::kNotConfigured;
    wxString url;  // the request's URL as the start page rule leaves it
    EngineConfig* engine = nullptr;
    bool onlyExtract = false;  // kFetchPackages: every missing package is in the cache
    wxString message;          // kPackagesStillMissing and kRefused, translated
    // Set before ChooseEngine: look at every engine and tell how each met the URL in
    // `considered`, in order, the second pass without the configuration ID after the first.
    // Without it, only the engines the routing index names are looked at.
    bool explain = false;
    std::vector<ConsideredEngine> considered;
    bool searchedWithoutId = false;
};

// The whole decision for a request, in the order the steps below take it, explained.
RouteDecision DecideRoute(AgentConfiguration* configuration, const OpenUrlRequest& request,
                          const ExternalBrowserSetting& externalBrowser);

// RFC 3986: a letter, then letters, digits, "+", "-" or ".", up to the first ":".
bool StartsWithScheme(const wxString& url);

// The steps of DecideRoute, for a caller that logs between them. `decision.url` is set first.
// A URL that does not start with a scheme is refused: it would reach a program's command line,
// where one starting with "-" reads as an option.
bool RefuseWithoutScheme(RouteDecision& decision);
// The engine for the URL: with the configuration ID, then, unless the ID is strict, without.
void ChooseEngine(const AgentConfiguration& configuration, const OpenUrlRequest& request, RouteDecision& decision);
// `decision.engine` was found: use it, fetch its packages, or give up on them.
void DecideForEngine(AgentConfiguration& configuration, const OpenUrlRequest& request, RouteDecision& decision);
// No engine: the external browser, or a refusal.
void DecideWithoutEngine(const AgentConfiguration& configuration, const OpenUrlRequest& request,
                         const ExternalBrowserSetting& externalBrowser, RouteDecision& decision);
