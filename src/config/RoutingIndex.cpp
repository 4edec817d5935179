// SPDX-License-Identifier: MIT
#include "config/RoutingIndex.h"

#include "config/EngineConfig.h"
#include "config/ZonePattern.h"

#include <algorithm>

namespace {

const wxString kSchemeEnd = "://";

// "scheme://" of a URL, empty when it has none.
wxString SchemePrefix(const wxString& url)
{
    const size_t schemeEnd = url.find(kSchemeEnd);
    return schemeEnd == wxString::npos ? wxString() : url.substr(0, schemeEnd + kSchemeEnd.length());
}

bool Contains(const std::vector<uint32_t>& keys, uint32_t key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

RoutingIndex::RoutingIndex(const std::vector<std::unique_ptr<EngineConfig>>& engines)
{
    for (const auto& engine : engines) {
        // Read before the push_back below, so each engine's number is its position in both
        // `engines` and engines_.
        const auto index = static_cast<uint32_t>(engines_.size());
        IndexedEngine indexed{engine.get(), IndexList(engine->zoneAllow), IndexList(engine->zoneDeny),
                              IndexList(engine->urls)};
        // IndexList has just interned this engine's new keys, and keys are numbered densely across
        // both maps, so this resize gives every key so far a slot.
        enginesByKey_.resize(exactHosts_.size() + hostEndings_.size());
        bool forEveryUrl = false;
        for (const IndexedPattern& pattern : indexed.allow) {
            if (pattern.key == kEveryUrl)
                forEveryUrl = true;
            else if (enginesByKey_[pattern.key].empty() || enginesByKey_[pattern.key].back() != index)
                enginesByKey_[pattern.key].push_back(index);
        }
        if (forEveryUrl)
            enginesForEveryUrl_.push_back(index);
        engines_.push_back(std::move(indexed));
    }
}

RoutingIndex::Key RoutingIndex::Intern(std::unordered_map<wxString, Key>& keys, const wxString& text)
{
    // Numbering by the size of both maps together keeps keys unique across exactHosts_ and
    // hostEndings_; try_emplace returns the existing key when the text was interned before.
    const auto next = static_cast<Key>(exactHosts_.size() + hostEndings_.size());
    return keys.try_emplace(text, next).first->second;
}

RoutingIndex::Key RoutingIndex::KeyOf(const wxString& pattern)
{
    const HostPatternParts parts = SplitHostPattern(pattern);
    // A pattern SplitHostPattern does not mark valid has no host to key on and is checked for
    // every URL.
    if (!parts.valid)
        return kEveryUrl;
    const size_t lastWildcard = parts.host.find_last_of("*?");
    if (lastWildcard == wxString::npos)
        return Intern(exactHosts_, parts.prefix + parts.host);
    // From the first "." after the last wildcard: for host "*.example.com" and for
    // "a*b.example.com" the ending is ".example.com". Text between the wildcard and that dot may
    // be only a label's tail, so it is left out.
    const size_t dot = parts.host.find('.', lastWildcard + 1);
    if (dot == wxString::npos)
        return kEveryUrl;
    return Intern(hostEndings_, parts.prefix + parts.host.substr(dot));
}

std::vector<RoutingIndex::IndexedPattern> RoutingIndex::IndexList(const wxArrayString& patterns)
{
    std::vector<IndexedPattern> indexed;
    indexed.reserve(patterns.size());
    for (size_t i = 0; i < patterns.size(); ++i)
        indexed.push_back({KeyOf(patterns[i]), static_cast<uint32_t>(i)});
    return indexed;
}

// The keys of the patterns that could meet `url`: its "scheme://host", and "scheme://" with each
// ending of the host that begins with a ".".
std::vector<RoutingIndex::Key> RoutingIndex::KeysOfUrl(const wxString& url) const
{
    std::vector<Key> keys;
    const wxString prefix = SchemePrefix(url);
    // A URL without "://" gets no keys, so only the every-URL patterns can meet it.
    if (prefix.empty())
        return keys;
    const wxString host = UrlHostPart(url);
    if (const auto exact = exactHosts_.find(prefix + host); exact != exactHosts_.end())
        keys.push_back(exact->second);
    // For host "a.b.example.com" this looks up ".b.example.com", ".example.com" and ".com"; the
    // whole host is covered by the exact lookup above.
    for (size_t dot = host.find('.'); dot != wxString::npos; dot = host.find('.', dot + 1)) {
        if (const auto ending = hostEndings_.find(prefix + host.substr(dot)); ending != hostEndings_.end())
            keys.push_back(ending->second);
    }
    return keys;
}

// The engines with a zone-allow pattern that could meet a URL of these keys, in the
// configuration's order.
std::vector<uint32_t> RoutingIndex::Candidates(const std::vector<Key>& urlKeys) const
{
    std::vector<uint32_t> candidates = enginesForEveryUrl_;
    for (const Key key : urlKeys)
        candidates.insert(candidates.end(), enginesByKey_[key].begin(), enginesByKey_[key].end());
    // Sorting and removing duplicates restores the configuration's order and drops engines reached
    // through several keys; Find relies on this order for ties.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
}

EngineConfig* RoutingIndex::Find(const wxString& urlText) const
{
    const std::vector<Key> urlKeys = KeysOfUrl(urlText);
    const ZoneUrl url(urlText);
    const auto mayMeet = [&](const IndexedPattern& pattern) {
        // Patterns whose key the URL lacks are skipped without calling MatchesZonePattern, for
        // allow, deny and urls lists alike.
        return pattern.key == kEveryUrl || Contains(urlKeys, pattern.key);
    };
    const auto anyMatches = [&](const std::vector<IndexedPattern>& indexed, const wxArrayString& patterns,
                                const std::vector<ZonePatternShape>& shapes) {
        return std::any_of(indexed.begin(), indexed.end(), [&](const IndexedPattern& pattern) {
            return mayMeet(pattern) &&
                   MatchesZonePattern(url, patterns[pattern.position], ShapeAt(shapes, patterns, pattern.position));
        });
    };
    EngineConfig* winner = nullptr;
    size_t winnerLength = 0;
    for (const uint32_t candidate : Candidates(urlKeys)) {
        const IndexedEngine& indexed = engines_[candidate];
        const EngineConfig& engine = *indexed.engine;
        if (!anyMatches(indexed.allow, engine.zoneAllow, engine.zoneAllowShapes) ||
            anyMatches(indexed.deny, engine.zoneDeny, engine.zoneDenyShapes))
            continue;
        // Stays 0 when no "urls" pattern matches; such an engine still wins when it is the first
        // candidate to pass its zones.
        size_t length = 0;
        for (const IndexedPattern& pattern : indexed.urls) {
            const wxString& text = engine.urls[pattern.position];
            // A pattern no longer than the best so far cannot change the answer.
            if (text.length() > length && mayMeet(pattern) &&
                MatchesZonePattern(url, text, ShapeAt(engine.urlShapes, engine.urls, pattern.position)))
                length = text.length();
        }
        // Strict ">" with candidates in ascending order keeps the earlier engine on equal lengths:
        // lengths 10 for engines 2 and 5 leave engine 2.
        if (winner == nullptr || length > winnerLength) {
            winner = indexed.engine;
            winnerLength = length;
        }
    }
    return winner;
}
