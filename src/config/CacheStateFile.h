// SPDX-License-Identifier: MIT
// Where the configuration meets cache.json, the package cache's bookkeeping file: it is read
// while a configuration is built from a received document and written right before the backup
// file.
#pragma once

#include <cstdint>

class AgentConfiguration;

// Where a configuration's cache state lives between runs. CacheJsonStore() is cache.json of
// the package cache; tests give their own.
class CacheStateStore {
public:
    virtual ~CacheStateStore() = default;
    // Reads the stored state over configuration.cacheState (rebuilding it when needed).
    virtual void Read(AgentConfiguration& configuration) = 0;
    // Stores configuration.cacheState.
    [[nodiscard]] virtual bool Write(AgentConfiguration& configuration) = 0;
};

// cache.json in the data directory.
CacheStateStore& CacheJsonStore();

// No stored state: nothing is read and writing fails. For a configuration that is only looked
// at (diagnostics, benchmarks, tests), never run.
struct NoCacheState : CacheStateStore {
    void Read(AgentConfiguration&) override {}
    bool Write(AgentConfiguration&) override { return false; }
};

// A cache.json time stamp: seconds since 1970-01-01 UTC, or -1 when the count is negative or
// does not fit below 2147483647.
int64_t CacheTimeStamp(int64_t secondsSinceEpoch);
int64_t CurrentCacheTimeStamp();
