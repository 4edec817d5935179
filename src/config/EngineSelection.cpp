// SPDX-License-Identifier: MIT
#include "config/EngineSelection.h"

#include "config/AgentConfiguration.h"
#include "config/EngineConfig.h"
#include "config/RoutingIndex.h"
#include "config/ZonePattern.h"

namespace {

// The first pattern of `patterns` that matches `url`, or null.
const wxString* FirstMatch(const wxArrayString& patterns, const std::vector<ZonePatternShape>& shapes,
                           const ZoneUrl& url)
{
    // Patterns are tried in list order, so the answer is the earliest matching one, not the
    // longest.
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (MatchesZonePattern(url, patterns[i], ShapeAt(shapes, patterns, i)))
            return &patterns[i];
    }
    return nullptr;
}

}  // namespace

EngineMatch MatchEngine(const EngineConfig& engine, const wxString& urlText)
{
    const ZoneUrl url(urlText);
    EngineMatch match;
    match.allowPattern = FirstMatch(engine.zoneAllow, engine.zoneAllowShapes, url);
    // Without an allowing pattern the URL is rejected and no deny pattern is looked for, so
    // denyPattern stays null.
    if (match.allowPattern == nullptr)
        return match;
    match.denyPattern = FirstMatch(engine.zoneDeny, engine.zoneDenyShapes, url);
    // A deny match rejects the URL even though allow matched; both patterns stay set for whoever
    // explains the choice.
    if (match.denyPattern != nullptr)
        return match;
    for (size_t i = 0; i < engine.urls.size(); ++i) {
        const wxString& pattern = engine.urls[i];
        // A pattern no longer than the best so far cannot change the answer.
        if (pattern.length() > match.length &&
            MatchesZonePattern(url, pattern, ShapeAt(engine.urlShapes, engine.urls, i))) {
            match.urlPattern = &pattern;
            match.length = pattern.length();
        }
    }
    // An allowed URL is accepted even when no "urls" pattern matches, with length 0 and urlPattern
    // null.
    match.accepted = true;
    return match;
}

bool EngineAcceptsUrl(const EngineConfig& engine, const wxString& url, size_t& matchLength)
{
    const EngineMatch match = MatchEngine(engine, url);
    matchLength = match.length;
    return match.accepted;
}

EngineConfig* FindEngineForUrl(const AgentConfiguration& configuration, const wxString& url,
                               const wxString& configurationId, std::vector<ConsideredEngine>* considered)
{
    if (configurationId.empty() && considered == nullptr)
        return configuration.Routing().Find(url);
    EngineConfig* candidate = nullptr;
    size_t candidateLength = 0;
    for (const auto& engine : configuration.engines) {
        if (!configurationId.empty() && engine->id != configurationId)
            continue;
        const EngineMatch match = MatchEngine(*engine, url);
        if (considered != nullptr)
            considered->push_back({engine.get(), match});
        // The strict comparison keeps the earlier engine on equal lengths. The null test lets an
        // accepted engine with length 0 win when nothing came before it. For example, engines
        // matching with lengths 0, 12 and 12 select the second.
        if (match.accepted && (candidate == nullptr || match.length > candidateLength)) {
            candidate = engine.get();
            candidateLength = match.length;
        }
    }
    return candidate;
}
