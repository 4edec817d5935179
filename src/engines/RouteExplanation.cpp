// SPDX-License-Identifier: MIT
#include "engines/RouteExplanation.h"

#include "config/AgentConfiguration.h"
#include "config/EngineConfig.h"
#include "config/PackageChecks.h"
#include "config/ZonePattern.h"
#include "engines/ExternalBrowser.h"

namespace {

void Line(wxString& out, const wxString& key, const wxString& value)
{
    // Every output line goes through here, in the one "key: value" shape.
    out << key << ": " << value << "\n";
}

wxString OrNone(const wxString& text)
{
    // An empty value prints as "none", so a script never sees a blank after the colon.
    return text.empty() ? wxString("none") : text;
}

wxString NoMatch(const wxString* pattern)
{
    // A null pattern means no pattern of that kind matched.
    return pattern == nullptr ? wxString("no match") : *pattern;
}

// An argument as a shell would need it quoted to read it back as one word.
wxString Quoted(const wxString& argument)
{
    // A nonempty argument with none of these shell characters is returned bare; anything else, the
    // empty string included, is wrapped in single quotes.
    if (!argument.empty() && argument.find_first_of(" \t\n'\"\\$`;&|<>()*?[]{}~#!") == wxString::npos)
        return argument;
    wxString escaped = argument;
    // Each quote closes the quoted part, adds an escaped quote and reopens: "it's" becomes
    // 'it'\''s'.
    escaped.Replace("'", "'\\''");
    return "'" + escaped + "'";
}

void TellConsidered(const RouteDecision& decision, wxString& out)
{
    // An engine's lines stop at the first test it failed: one outside its allow zones gets no deny
    // line, a denied one no urls line.
    for (const ConsideredEngine& considered : decision.considered) {
        const wxString key = "engine " + considered.engine->id;
        const EngineMatch& match = considered.match;
        Line(out, key + " zone-allow", NoMatch(match.allowPattern));
        if (match.allowPattern == nullptr) {
            Line(out, key + " result", "outside its zones");
            continue;
        }
        Line(out, key + " zone-deny", NoMatch(match.denyPattern));
        if (!match.accepted) {
            Line(out, key + " result", "denied");
            continue;
        }
        Line(out, key + " result", "accepted");
        // An accepted engine with no URL pattern is shown with length 0.
        Line(out, key + " urls",
             match.urlPattern == nullptr ? wxString("none (length 0)")
                                         : wxString::Format("%s (length %zu)", *match.urlPattern, match.length));
    }
}

// Why the winner won: it alone accepted, its match was longer, or it came first among equals.
wxString WinnerReason(const RouteDecision& decision)
{
    size_t winnerLength = 0;
    int accepting = 0;
    int asLong = 0;
    // The winner's length is looked up in `considered`; if the winner has no entry it stays 0.
    for (const ConsideredEngine& considered : decision.considered) {
        if (considered.engine == decision.engine)
            winnerLength = considered.match.length;
    }
    // Engines from both passes are counted together.
    for (const ConsideredEngine& considered : decision.considered) {
        if (!considered.match.accepted)
            continue;
        ++accepting;
        if (considered.match.length == winnerLength)
            ++asLong;
    }
    // Example: accepting engines with lengths 10 and 7, winner 10: accepting is 2 and asLong 1, so
    // "longest match"; with lengths 10 and 10, asLong is 2, so "earlier in the list".
    if (accepting == 1)
        return "the only engine that accepts the URL";
    if (asLong > 1)
        return wxString::Format("earlier in the list among engines matching with length %zu", winnerLength);
    return wxString::Format("longest match (length %zu)", winnerLength);
}

ExplainStatus TellExternalBrowser(const RouteDecision& decision, const ExternalBrowserSetting& externalBrowser,
                                  BrowserDiscovery& discovery, wxString& out)
{
    const ExternalBrowserCommand command = BuildExternalBrowserCommand(externalBrowser.command, decision.url, discovery);
    Line(out, "decision", "external browser");
    Line(out, "external-source", OrNone(command.source));
    // No arguments means the command could not be built: the route then counts as refused although
    // DecideRoute chose the browser.
    if (command.arguments.empty()) {
        Line(out, "message", command.failure);
        return kExplainRefused;
    }
    wxString commandLine;
    for (const wxString& argument : command.arguments)
        commandLine << (commandLine.empty() ? "" : " ") << Quoted(argument);
    Line(out, "external-command", commandLine);
    return kExplainOpens;
}

}  // namespace

ExplainStatus ExplainRoute(AgentConfiguration& configuration, const OpenUrlRequest& request,
                           const ExternalBrowserSetting& externalBrowser, BrowserDiscovery& discovery, wxString& out)
{
    // Checked here rather than left to DecideRoute's silent kNotConfigured, so an unusable
    // configuration gets exit status 2 and no other lines.
    if (!configuration.configured) {
        Line(out, "error", "the configuration is not usable");
        return kExplainBadConfiguration;
    }
    // The same decision OpenUrl would take, with every engine recorded.
    const RouteDecision decision = DecideRoute(&configuration, request, externalBrowser);
    Line(out, "url", decision.url);
    // Host patterns see only this of the URL.
    Line(out, "host", OrNone(UrlHostPart(decision.url)));
    Line(out, "configuration-id", OrNone(request.configurationId));
    Line(out, "strict", request.strictConfiguration ? "yes" : "no");
    TellConsidered(decision, out);
    if (decision.searchedWithoutId)
        Line(out, "searched-without-id", "yes");
    if (decision.engine != nullptr) {
        Line(out, "winner", decision.engine->id);
        Line(out, "winner-reason", WinnerReason(decision));
        // Listed whenever an engine won, whatever the route.
        const wxArrayString missing = MissingPackageIds(configuration, decision.engine);
        Line(out, "missing-packages", missing.empty() ? wxString("none") : wxJoin(missing, ' ', 0));
    }
    // kRefused and kPackagesStillMissing fall to the default branch; both set `message`.
    switch (decision.route) {
    case Route::kEngine:
        Line(out, "decision", "open in engine " + decision.engine->id);
        return kExplainOpens;
    case Route::kFetchPackages:
        // onlyExtract means every missing package is already in the cache.
        Line(out, "decision", wxString("retrieve packages") + (decision.onlyExtract ? " (extract only)" : "") +
                                  ", then open in engine " + decision.engine->id);
        return kExplainOpens;
    case Route::kExternalBrowser:
        return TellExternalBrowser(decision, externalBrowser, discovery, out);
    default:
        Line(out, "decision", "refused");
        Line(out, "message", decision.message);
        return kExplainRefused;
    }
}
