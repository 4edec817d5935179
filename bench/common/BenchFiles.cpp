// SPDX-License-Identifier: MIT
#include "common/BenchFiles.h"

#include <fstream>
#include <sstream>

namespace bench {

// Reads the whole file in binary mode, so the bytes come back unchanged.
std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // Streams the whole buffer in one step. When the file could not be opened, nothing is inserted
    // and the result stays empty.
    text << file.rdbuf();
    return text.str();
}

void WriteWhole(const std::filesystem::path& path, const std::string& bytes)
{
    // The parent directories are made first because the ofstream does not create them.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace bench
