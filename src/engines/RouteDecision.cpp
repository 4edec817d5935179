// SPDX-License-Identifier: MIT
#include "engines/RouteDecision.h"

#include "config/AgentConfiguration.h"
#include "config/EngineConfig.h"
#include "config/PackageChecks.h"
#include "config/UserSettings.h"

#include <wx/intl.h>

namespace {

wxString RefusalMessage(const AgentConfiguration& configuration, const wxString& url, const wxString& id)
{
    // The text follows how the request failed: no ID, an ID FindConfig does not know, a valid
    // configuration that refuses the URL, or a configuration marked not valid.
    if (id.empty())
        return wxString::Format(_("Access to %s is not allowed."), url);
    const EngineConfig* named = configuration.FindConfig(id, true);
    if (named == nullptr)
        return wxString::Format(_("Unknown configuration ID: %s."), id);
    if (named->valid)
        return wxString::Format(_("Access to %s is not allowed in the '%s' configuration."), url, named->name);
    return wxString::Format(_("Engine configuration '%s' is not valid (engine may be unavailable on this OS)"),
                            named->name);
}

bool IsAsciiLetter(wxUniChar c)
{
    // ASCII ranges only: a non-ASCII letter such as "é" does not count.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// RFC 3986: a letter, then letters, digits, "+", "-" or ".", up to the first ":".
bool StartsWithScheme(const wxString& url)
{
    const size_t colon = url.find(':');
    if (colon == wxString::npos || colon == 0 || !IsAsciiLetter(url[0]))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        const wxUniChar c = url[i];
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool RefuseWithoutScheme(RouteDecision& decision)
{
    // An empty URL is not refused here; DecideRoute goes on to choose an engine for it.
    if (decision.url.empty() || StartsWithScheme(decision.url))
        return false;
    decision.route = Route::kRefused;
    decision.message = wxString::Format(_("Access to %s is not allowed."), decision.url);
    return true;
}

void ChooseEngine(const AgentConfiguration& configuration, const OpenUrlRequest& request, RouteDecision& decision)
{
    // Both passes append to the same vector, so the second pass's entries follow the first's; with
    // explain off nothing is recorded.
    std::vector<ConsideredEngine>* considered = decision.explain ? &decision.considered : nullptr;
    decision.engine = FindEngineForUrl(configuration, decision.url, request.configurationId, considered);
    // The second pass runs only when the first found nothing, an ID was given and it is not
    // strict.
    if (decision.engine == nullptr && !request.configurationId.empty() && !request.strictConfiguration) {
        decision.searchedWithoutId = true;
        decision.engine = FindEngineForUrl(configuration, decision.url, wxString(), considered);
    }
}

void DecideForEngine(AgentConfiguration& configuration, const OpenUrlRequest& request, RouteDecision& decision)
{
    // FindMissingPackages may clear onlyExtract; a false result means the engine is used at once.
    bool onlyExtract = true;
    if (!FindMissingPackages(configuration, decision.engine, onlyExtract)) {
        decision.route = Route::kEngine;
        return;
    }
    // packagesFetched marks a request already retried after a retrieval, so a second retrieval is
    // never started for it and the request ends with a message instead.
    if (!request.packagesFetched) {
        decision.route = Route::kFetchPackages;
        decision.onlyExtract = onlyExtract;
        return;
    }
    decision.route = Route::kPackagesStillMissing;
    decision.message = wxString::Format(_("Missing packages while trying to access %s."), decision.url);
}

void DecideWithoutEngine(const AgentConfiguration& configuration, const OpenUrlRequest& request,
                         const ExternalBrowserSetting& externalBrowser, RouteDecision& decision)
{
    // A strict ID rules out the external browser as it rules out other engines; the browser also
    // needs noExternalBrowser unset and the setting enabled.
    const bool idAllowsOthers = request.configurationId.empty() || !request.strictConfiguration;
    if (idAllowsOthers && !request.noExternalBrowser && externalBrowser.enabled) {
        decision.route = Route::kExternalBrowser;
        return;
    }
    decision.route = Route::kRefused;
    decision.message = RefusalMessage(configuration, decision.url, request.configurationId);
}

RouteDecision DecideRoute(AgentConfiguration* configuration, const OpenUrlRequest& request,
                          const ExternalBrowserSetting& externalBrowser)
{
    RouteDecision decision;
    // Always on here, so every engine is examined and recorded, and OpenUrl and ExplainRoute both
    // see the full list.
    decision.explain = true;
    // Returns with route kNotConfigured, an empty url and no message.
    if (configuration == nullptr || !configuration->configured)
        return decision;
    // The start page rule runs before any check, so the scheme test and engine matching see the
    // URL as it leaves.
    decision.url = StartPage(*configuration, request.url);
    if (RefuseWithoutScheme(decision))
        return decision;
    ChooseEngine(*configuration, request, decision);
    if (decision.engine != nullptr)
        DecideForEngine(*configuration, request, decision);
    else
        DecideWithoutEngine(*configuration, request, externalBrowser, decision);
    return decision;
}
