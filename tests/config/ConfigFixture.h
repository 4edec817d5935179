// SPDX-License-Identifier: MIT
// The configuration tests run the agent in portable mode below a temporary program directory,
// so that every directory kind resolves inside it.
#pragma once

#include "config/KwConfiguration.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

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

std::unique_ptr<KwConfiguration> BuildConfiguration(const std::string& document);

// zlib (78 9C) and gzip (1F 8B) forms of `bytes`.
std::string ZlibCompress(const std::string& bytes);
std::string GzipCompress(const std::string& bytes);

// One line per field of the model, for comparing two models.
std::string Describe(const KwConfiguration& configuration);
