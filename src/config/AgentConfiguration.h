// SPDX-License-Identifier: MIT
#pragma once

#include "config/CacheStateFile.h"
#include "config/EngineConfig.h"
#include "config/EnginePackage.h"
#include "config/TextMap.h"

#include <nlohmann/json.hpp>
#include <wx/arrstr.h>
#include <wx/buffer.h>
#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>


// The model of the server's configuration document: the browser, the packages and the engine
// configurations, plus the state that lives as long as the configuration (the package cache
// bookkeeping and the running programs). Engines point back to it, so it never moves.
class RoutingIndex;

class AgentConfiguration {
public:
    // Builds from a document as the server sent it (plain, gzip or zlib). When it reads well,
    // cache.json is read and every package is stamped as in use now.
    static std::unique_ptr<AgentConfiguration> FromDocument(const wxMemoryBuffer& document,
                                                            CacheStateStore& cacheStore = CacheJsonStore());
    // Builds from the backup file; the cache state is left alone. `configured` is false when the
    // file cannot be read or its document is invalid.
    static std::unique_ptr<AgentConfiguration> FromBackupFile(const wxString& path);

    AgentConfiguration();
    ~AgentConfiguration();
    AgentConfiguration(const AgentConfiguration&) = delete;
    AgentConfiguration& operator=(const AgentConfiguration&) = delete;

    // Exact, case-sensitive match on the ID; the invalid engines are searched after the valid
    // ones only when asked for.
    EngineConfig* FindConfig(const wxString& id, bool includeInvalid) const;
    // Null past the end, so callers iterate until null.
    EnginePackage* PackageAt(size_t index) const;
    // The user's own home page from userSettings.ini when the document allows it.
    wxString HomePage() const;
    // The engines' patterns by host, made at the first call; the engines and their patterns must
    // not change after it.
    const RoutingIndex& Routing() const;

    std::vector<std::unique_ptr<EnginePackage>> packages;
    std::vector<std::unique_ptr<EngineConfig>> engines;
    std::vector<std::unique_ptr<EngineConfig>> invalidEngines;
    // The browser's instance has been made (it may have ended since): from then on an empty
    // request gets the home page, never the last session. The engines set it.
    bool browserInstanceMade = false;
    wxString homepage;
    bool configured = false;
    bool userHomepage = false;
    // The bytes as received, kept until the backup file has been written.
    wxMemoryBuffer document;
    nlohmann::ordered_json cacheState;
    bool hasBrowser = false;
    wxArrayString browserPackages;
    wxArrayString browserCommand;
    TextMap browserEnv;
    TextMap browserSettings;
    // The document has no base64 settings for the browser; kept for symmetry with the engines.
    TextMap browserSettingsBase64;

private:
    mutable std::once_flag routingMade_;
    mutable std::unique_ptr<RoutingIndex> routing_;

    void Read(const nlohmann::ordered_json& root);
    void ReadBrowser(const nlohmann::ordered_json& root);
    void ReadPackages(const nlohmann::ordered_json& root);
    void ReadConfigs(const nlohmann::ordered_json& root);
    void SetUpCacheState(CacheStateStore& cacheStore);
    void StampPackages(int64_t now);
};
