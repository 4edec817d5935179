// SPDX-License-Identifier: MIT
// Any bytes as a package archive extracted into a scratch directory. Never a crash, and nothing
// is written outside the target: not beside it, not in the sibling whose name starts like it.
// A "\" in an entry's name is a separator (archives made on Windows), so no name made below the
// target holds one.
#include "config/ZipExtractor.h"
#include "ScratchDirectory.h"

#include <wx/init.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& Scratch()
{
    static const fs::path dir = MakeScratchDirectory("extract");
    return dir;
}

bool AnyNameHoldsBackslash(const fs::path& dir)
{
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().find('\\') != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer toolkit;
    const fs::path target = Scratch() / "pkg";
    const fs::path sibling = Scratch() / "pkg-x";
    const fs::path archive = Scratch() / "archive.zip";
    std::error_code ignored;
    fs::remove_all(target, ignored);
    fs::create_directories(target);
    fs::create_directories(sibling);
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    wxString reason;
    const bool extracted = ZipExtractor(archive.string(), target.string()).Run(nullptr, nullptr, 0, reason);
    if (!extracted && reason.empty())
        __builtin_trap();
    if (EntryNames(Scratch()) != std::set<std::string>{"pkg", "pkg-x", "archive.zip"} || !EntryNames(sibling).empty())
        __builtin_trap();
    if (AnyNameHoldsBackslash(target))
        __builtin_trap();
    return 0;
}
