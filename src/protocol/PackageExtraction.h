// SPDX-License-Identifier: MIT
// Extracting the packages a run selected from the cache into their package directories, with
// byte progress on the run's splash.
#pragma once

class ProtocolClient;
class EngineConfig;
class AgentConfiguration;

// Extracts every package that `filter` (none: the prefetched and browser packages) selects and
// that is not installed yet. After a failure the cached files that their digest does not
// confirm are deleted, so a damaged download is fetched again next time. `installed`, when
// given, counts the packages extracted.
[[nodiscard]] bool ExtractPackages(ProtocolClient& proto, AgentConfiguration& configuration, const EngineConfig* filter,
                                   unsigned* installed = nullptr);
