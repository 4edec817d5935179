// SPDX-License-Identifier: MIT
// The configuration sequence over one connection: open an authenticated session, fetch the
// configuration document when none is held yet, download the package files the run needs,
// extract them, and record the result (cache bookkeeping and the backup file).
#pragma once

#include <wx/string.h>

#include <memory>

class ProtocolClient;
class EngineConfig;
class AgentConfiguration;
struct RunOutcome;

// The engine whose packages a run retrieves for `url` and `engineName`, or none.
EngineConfig* EngineFilterFor(const AgentConfiguration& configuration, const wxString& url, const wxString& engineName);

// With `current` null the document is fetched and the new configuration lands in `fetched`;
// otherwise `current` is completed in place and `fetched` stays empty. A failure is reported
// on `proto`; a fetched configuration is then discarded. `outcome`, when given, receives what a
// successful run downloaded and installed.
[[nodiscard]] bool GetConfigInternal(ProtocolClient& proto, AgentConfiguration* current, const wxString& url,
                                     const wxString& engineName, bool allEngines,
                                     std::unique_ptr<AgentConfiguration>& fetched, RunOutcome* outcome = nullptr);

// Extraction alone, without a connection, for a configuration the application holds.
[[nodiscard]] bool ExtractForUrl(ProtocolClient& proto, AgentConfiguration& current, const wxString& url,
                                 const wxString& engineName, bool openBrowser);
