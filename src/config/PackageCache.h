// SPDX-License-Identifier: MIT
// The package cache: preparing the user's own directories (moving the older layout), the
// presence check of cached package files, the bookkeeping file cache.json with the time each
// package and cached file was last part of a configuration, and the time-to-live cleanup.
#pragma once

#include <wx/string.h>

#include <cstdint>

class AgentConfiguration;
class PackageFile;

// The name a package file has in the cache while it is being downloaded begins with this.
inline constexpr char kTemporaryDownloadPrefix[] = "download-";

// Creates the data directory and removes what an ended agent left half done in the user's own
// cache and packages directory. On failure `errorOut` holds the message for the user.
[[nodiscard]] bool PrepareUserDirectories(wxString& errorOut);

// The raw check: true when `path` is absent, has another size than declared, or its ".digest"
// file does not hold "SHA1:" and the declared digest. An invalid descriptor is never missing.
bool CachedFileIsMissingAt(const PackageFile& file, const wxString& path);
// The check with the descriptor's cached answer; `force` drops that answer first. With shared
// directories a file absent there but intact in the user cache is used from there.
bool FileIsMissing(PackageFile& file, bool force);

void ReadCacheJson(AgentConfiguration& configuration);
// Adds every package directory and cached file that cache.json does not know yet, stamped now.
void RebuildCacheJson(AgentConfiguration& configuration);
[[nodiscard]] bool WriteCacheJson(AgentConfiguration& configuration);
// Deletes cached files and package directories of the user whose stamp is older than
// `ttlDays` days. The shared directories are never looked into.
void CleanUpExpiredCache(const AgentConfiguration& configuration, int32_t ttlDays);

