// SPDX-License-Identifier: MIT
// The configuration sequence over one connection: open an authenticated session, fetch the
// configuration document when none is held yet, download the package files the run needs,
// extract them, and record the result (cache bookkeeping and the backup file).
#pragma once

#include "settings/ConnectionParameters.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <optional>

class ProtocolClient;
class EngineConfig;
class AgentConfiguration;
struct RunOutcome;

// The engine whose packages a run retrieves for `url` and `engineName`, or none.
EngineConfig* EngineFilterFor(const AgentConfiguration& configuration, const wxString& url, const wxString& engineName);

// What one retrieval is for.
struct RetrievalRequest {
    // The server and how to sign on to it.
    ConnectionParameters connection;
    // The URL or engine whose packages the run retrieves; with `allEngines`, every engine's.
    wxString url;
    wxString engineName;
    bool allEngines = false;
    // Days an unused cached file or package is kept; none: the cache is not cleaned.
    std::optional<int32_t> cacheFileTtlDays;
};

// With `current` null the document is fetched and the new configuration lands in `fetched`;
// otherwise `current` is completed in place and `fetched` stays empty. A failure is reported
// on `proto`; a fetched configuration is then discarded. `outcome`, when given, receives what a
// successful run downloaded and installed.
[[nodiscard]] bool GetConfigInternal(ProtocolClient& proto, AgentConfiguration* current, const RetrievalRequest& request,
                                     std::unique_ptr<AgentConfiguration>& fetched, RunOutcome* outcome = nullptr);

// Extraction alone, without a connection, for a configuration the application holds.
[[nodiscard]] bool ExtractForUrl(ProtocolClient& proto, AgentConfiguration& current, const wxString& url,
                                 const wxString& engineName, bool openBrowser);
