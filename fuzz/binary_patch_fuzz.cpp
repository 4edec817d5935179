// SPDX-License-Identifier: MIT
// Any bytes as a tree patch applied to a small tree that holds a symbolic link to a directory
// beside it. Never a crash, and nothing outside the tree is ever created or changed.
#include "platform/binarypatch/binarypatch.h"
#include "ScratchDirectory.h"

#include <wx/init.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const fs::path& Scratch()
{
    static const fs::path dir = MakeScratchDirectory("patch");
    return dir;
}

// The seed patches were made by corvane-mkpatch for this tree (without the link).
void ResetTree(const fs::path& tree, const fs::path& outside)
{
    std::error_code ignored;
    fs::remove_all(tree, ignored);
    WriteFile(tree / "a.txt", "alpha\n");
    WriteFile(tree / "dir/b.bin", std::string(300, 'b') + "tail");
    WriteFile(tree / "dir/sub/c.txt", "gamma\n");
    WriteFile(outside / "f", "outside");
    fs::create_directory_symlink(outside, tree / "link", ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer toolkit;
    const fs::path tree = Scratch() / "tree";
    const fs::path outside = Scratch() / "outside";
    const fs::path patch = Scratch() / "patch.zip";
    ResetTree(tree, outside);
    {
        std::ofstream out(patch, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    char* error = nullptr;
    const int result = BinaryPatcher_apply(tree.c_str(), patch.c_str(), &error, nullptr);
    if (result != 0 && error == nullptr)
        __builtin_trap();
    BinaryPatcher_free(error);
    if (EntryNames(Scratch()) != std::set<std::string>{"tree", "outside", "patch.zip"} ||
        EntryNames(outside) != std::set<std::string>{"f"} || ReadFile(outside / "f") != "outside")
        __builtin_trap();
    return 0;
}
