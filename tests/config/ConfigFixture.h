// SPDX-License-Identifier: MIT
// The configuration tests run the agent in portable mode below a temporary program directory,
// so that every directory kind resolves inside it.
#pragma once

#include "config/AgentConfiguration.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class ConfigFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The directory kinds in portable mode.
    std::string DataDir() const { return program / "data/data"; }
    std::string ExecDir() const { return program / "data/exec"; }
    std::string PackagesDir() const { return program / "data/packages"; }
    std::string CacheDir() const { return program / "data/cache"; }

    TempDir program;
};

// A cache-state store the test controls: `read` and `write` run in place of cache.json;
// without them nothing is read and writing fails.
struct TestCacheStore : CacheStateStore {
    std::function<void(AgentConfiguration&)> read;
    std::function<bool(AgentConfiguration&)> write;
    void Read(AgentConfiguration& configuration) override
    {
        if (read)
            read(configuration);
    }
    bool Write(AgentConfiguration& configuration) override { return write && write(configuration); }
};

// The configuration of `document`, its cache state from `store` (by default none).
std::unique_ptr<AgentConfiguration> BuildConfiguration(const std::string& document, CacheStateStore& store);
std::unique_ptr<AgentConfiguration> BuildConfiguration(const std::string& document);

// zlib (78 9C) and gzip (1F 8B) forms of `bytes`.
std::string ZlibCompress(const std::string& bytes);
std::string GzipCompress(const std::string& bytes);

// One line per field of the model, for comparing two models.
std::string Describe(const AgentConfiguration& configuration);
