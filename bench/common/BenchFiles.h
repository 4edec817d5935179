// SPDX-License-Identifier: MIT
// Whole files read and written by the benchmarks while they prepare their work and read what
// the programs they start have written.
#pragma once

#include <filesystem>
#include <string>

namespace bench {

// The bytes of `path`; empty when it cannot be read.
std::string ReadWhole(const std::filesystem::path& path);

// `bytes` as the whole of `path`, its directories made first.
void WriteWhole(const std::filesystem::path& path, const std::string& bytes);

}  // namespace bench
