// SPDX-License-Identifier: MIT
// The engines' patterns sorted by the host text they fix, so that a routing decision looks only at
// the patterns that could meet the URL's host instead of at every pattern of every engine.
//
// A pattern that names a host ("scheme://HOST/...") can only meet a URL whose host is HOST when
// HOST has no wildcard, or ends with the fixed text after HOST's last wildcard otherwise. From the
// first "." of that text on, it is whole labels: the URL's host ends with it, so it is one of the
// host's own suffixes that begin with a ".". Those are the keys. A pattern without such a key
// (one that names no host, or "*.example*") is looked at for every URL.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class EngineConfig;

class RoutingIndex {
public:
    explicit RoutingIndex(const std::vector<std::unique_ptr<EngineConfig>>& engines);

    // The engine whose zones accept `url` with the longest matching "urls" pattern, the earlier
    // one on equal lengths; null when none accepts it. The same answer as trying every engine.
    EngineConfig* Find(const wxString& url) const;

private:
    using Key = uint32_t;
    static constexpr Key kEveryUrl = UINT32_MAX;

    // One pattern of a list: the key a URL needs for it to matter, and where it is in the list.
    struct IndexedPattern {
        Key key;
        uint32_t position;
    };
    struct IndexedEngine {
        EngineConfig* engine;
        std::vector<IndexedPattern> allow;
        std::vector<IndexedPattern> deny;
        std::vector<IndexedPattern> urls;
    };

    Key KeyOf(const wxString& pattern);
    Key Intern(std::unordered_map<wxString, Key>& keys, const wxString& text);
    std::vector<IndexedPattern> IndexList(const wxArrayString& patterns);
    std::vector<Key> KeysOfUrl(const wxString& url) const;
    std::vector<uint32_t> Candidates(const std::vector<Key>& urlKeys) const;

    std::unordered_map<wxString, Key> exactHosts_;    // "scheme://host"
    std::unordered_map<wxString, Key> hostEndings_;   // "scheme://" and a host's ending from a "."
    std::vector<std::vector<uint32_t>> enginesByKey_; // the engines with a zone-allow pattern of each key
    std::vector<uint32_t> enginesForEveryUrl_;        // the engines with a zone-allow pattern of no key
    std::vector<IndexedEngine> engines_;
};
