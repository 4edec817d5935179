// SPDX-License-Identifier: MIT
// Where the configuration meets cache.json, the package cache's bookkeeping file: it is read
// while a configuration is built from a received document and written right before the backup
// file. The package cache installs the functions that do the work; until it has, reading keeps
// the fresh state and writing does nothing and fails.
#pragma once

#include <cstdint>

class KwConfiguration;

struct CacheStateFileHandlers {
    // Reads cache.json over configuration.cacheState (rebuilding it when needed).
    void (*read)(KwConfiguration& configuration) = nullptr;
    // Writes configuration.cacheState to cache.json.
    bool (*write)(KwConfiguration& configuration) = nullptr;
};

// Replaces the handlers; pass a default-constructed value to disconnect.
void SetCacheStateFileHandlers(const CacheStateFileHandlers& handlers);
void ReadCacheStateFile(KwConfiguration& configuration);
[[nodiscard]] bool WriteCacheStateFile(KwConfiguration& configuration);

// A cache.json time stamp: seconds since 1970-01-01 UTC, or -1 when the count is negative or
// does not fit below 2147483647.
int64_t CacheTimeStamp(int64_t secondsSinceEpoch);
int64_t CurrentCacheTimeStamp();
