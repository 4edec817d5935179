// SPDX-License-Identifier: MIT
// Which engine configuration takes a URL: its zones must accept the URL, and among those that
// do, the one with the longest matching URL pattern wins, the earlier one on equal lengths.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <vector>

class AgentConfiguration;
class EngineConfig;

// How one engine's patterns met a URL. The patterns point into the engine, which outlives the
// answer; null when none matched.
struct EngineMatch {
    bool accepted = false;
    const wxString* allowPattern = nullptr;  // the first "zone-allow" pattern that matched
    const wxString* denyPattern = nullptr;   // the first "zone-deny" pattern that matched
    const wxString* urlPattern = nullptr;    // the longest "urls" pattern that matched
    size_t length = 0;                       // its length in characters, 0 when none matched
};

EngineMatch MatchEngine(const EngineConfig& engine, const wxString& url);

// `matchLength` becomes the length of the longest matching "urls" pattern (0 when none does).
bool EngineAcceptsUrl(const EngineConfig& engine, const wxString& url, size_t& matchLength);

// One engine looked at by FindEngineForUrl, for whoever wants to explain the choice.
struct ConsideredEngine {
    const EngineConfig* engine = nullptr;
    EngineMatch match;
};

// The valid engine for `url`, or null. With a configuration ID only the engine with exactly
// that ID is looked at. `considered`, when given, receives every engine looked at in order;
// without it and without an ID, only the engines the configuration's routing index names are.
EngineConfig* FindEngineForUrl(const AgentConfiguration& configuration, const wxString& url,
                               const wxString& configurationId, std::vector<ConsideredEngine>* considered = nullptr);
