// SPDX-License-Identifier: MIT
// A private directory for fuzz targets that work on files, made once per process, and a look
// at what a directory holds, to prove an input wrote nothing where it must not.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

// /tmp/corvane-fuzz-<name>-XXXXXX, or a fixed fallback when it cannot be made.
inline std::filesystem::path MakeScratchDirectory(const std::string& name)
{
    std::string pattern = "/tmp/corvane-fuzz-" + name + "-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return std::filesystem::path(made ? std::string(made) : "/tmp/corvane-fuzz-" + name);
}

inline std::set<std::string> EntryNames(const std::filesystem::path& dir)
{
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        names.insert(entry.path().filename().string());
    return names;
}
