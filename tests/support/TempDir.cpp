// SPDX-License-Identifier: MIT
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir()
{
    // An unset or empty TMPDIR falls back to /tmp.
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvane-test-XXXXXX";
    // mkdtemp replaces the XXXXXX inside pattern's own buffer, so afterwards pattern holds the
    // path of the created directory.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Restoring owner permissions first lets remove_all descend if a test made the directory
    // unreadable; errors are ignored so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool Exists(const std::string& path)
{
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling symlink counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}
