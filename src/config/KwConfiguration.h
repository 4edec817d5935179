// SPDX-License-Identifier: MIT
#pragma once

#include "config/KwConfigEngine.h"
#include "config/KwPackage.h"
#include "config/TextMap.h"

#include <nlohmann/json.hpp>
#include <wx/arrstr.h>
#include <wx/buffer.h>
#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <vector>

class KwBrowserInstance;

// The model of the server's configuration document: the browser, the packages and the engine
// configurations, plus the state that lives as long as the configuration (the package cache
// bookkeeping and the running programs). Engines point back to it, so it never moves.
class KwConfiguration {
public:
    // Builds from a document as the server sent it (plain, gzip or zlib). When it reads well,
    // cache.json is read and every package is stamped as in use now.
    static std::unique_ptr<KwConfiguration> FromDocument(const wxMemoryBuffer& document);
    // Builds from the backup file; the cache state is left alone. `configured` is false when the
    // file cannot be read or its document is invalid.
    static std::unique_ptr<KwConfiguration> FromBackupFile(const wxString& path);

    KwConfiguration() = default;
    ~KwConfiguration();
    KwConfiguration(const KwConfiguration&) = delete;
    KwConfiguration& operator=(const KwConfiguration&) = delete;

    // Exact, case-sensitive match on the ID; the invalid engines are searched after the valid
    // ones only when asked for.
    KwConfigEngine* FindConfig(const wxString& id, bool includeInvalid) const;
    // Null past the end, so callers iterate until null.
    KwPackage* PackageAt(size_t index) const;
    // The user's own home page from userSettings.ini when the document allows it.
    wxString HomePage() const;

    std::vector<std::unique_ptr<KwPackage>> packages;
    std::vector<std::unique_ptr<KwConfigEngine>> engines;
    std::vector<std::unique_ptr<KwConfigEngine>> invalidEngines;
    std::vector<std::shared_ptr<KwBrowserInstance>> instances;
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
    void Read(const nlohmann::ordered_json& root);
    void ReadBrowser(const nlohmann::ordered_json& root);
    void ReadPackages(const nlohmann::ordered_json& root);
    void ReadConfigs(const nlohmann::ordered_json& root);
    void SetUpCacheState();
    void StampPackages(int64_t now);
};
