// SPDX-License-Identifier: MIT
// Renames that never replace anything: with the kernel's no-replace flag, and in a child process
// where the flag is refused as on NFS (a preloaded renameat2 that answers EINVAL).
#include "base/NoReplaceRename.h"

#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr char kChildEnv[] = "CORVANE_RENAME_CHILD_DIR";

// Every kind of move, to a free name and to a taken one; nothing taken is ever replaced.
void CheckRenames(const TempDir& dir)
{
    fs::create_directories(dir / "full");
    WriteFile(dir / "full/kept.txt", "kept");
    fs::create_directories(dir / "empty");
    const struct {
        const char* name;
        bool isDirectory;
        const char* target;
        bool moves;
    } cases[] = {
        {"file to a free name", false, "free-file", true},
        {"file onto a file", false, "taken.txt", false},
        {"file onto a directory", false, "full", false},
        {"directory to a free name", true, "free-dir", true},
        {"directory onto an empty directory", true, "empty", false},
        {"directory onto a full directory", true, "full", false},
    };
    WriteFile(dir / "taken.txt", "taken");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir / (std::string("source-") + (c.isDirectory ? "dir" : "file"));
        if (c.isDirectory) {
            fs::create_directories(source);
            WriteFile(source + "/inside.txt", "inside");
        } else {
            WriteFile(source, "moving");
        }
        const std::string target = dir / c.target;
        const bool moved = RenameWithoutReplacing(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str());
        const int error = errno;
        EXPECT_EQ(moved, c.moves);
        if (c.moves) {
            EXPECT_FALSE(fs::exists(source));
            EXPECT_EQ(ReadFile(c.isDirectory ? target + "/inside.txt" : target), c.isDirectory ? "inside" : "moving");
            fs::remove_all(target);
        } else {
            EXPECT_EQ(error, EEXIST);
            EXPECT_TRUE(fs::exists(source)) << "the source stays";
            fs::remove_all(source);
        }
    }
    EXPECT_EQ(ReadFile(dir / "taken.txt"), "taken");
    EXPECT_EQ(ReadFile(dir / "full/kept.txt"), "kept");
    EXPECT_TRUE(fs::is_directory(dir / "empty"));
}

TEST(NoReplaceRename, NeverReplacesAnything)
{
    const TempDir dir;
    CheckRenames(dir);
}

// Run by the next test with the flag refused; does nothing in a normal run.
TEST(NoReplaceRenameChild, FlagRefused)
{
    if (std::getenv(kChildEnv) == nullptr)
        GTEST_SKIP() << "helper for the test where the file system refuses the flag";
    const TempDir dir;
    WriteFile(dir / "probe", "p");
    ASSERT_NE(renameat2(AT_FDCWD, (dir / "probe").c_str(), AT_FDCWD, (dir / "probe2").c_str(), RENAME_NOREPLACE), 0)
        << "the preloaded renameat2 is not in use";
    ASSERT_EQ(errno, EINVAL);
    CheckRenames(dir);
    std::puts("checked with the flag refused");
}

TEST(NoReplaceRename, WhereTheFileSystemRefusesTheFlag)
{
    const ProcessResult child = RunProgram({"/proc/self/exe", "--gtest_filter=NoReplaceRenameChild.*"},
                                           {{kChildEnv, "1"},
                                            {"LD_PRELOAD", CORVANE_RENAME_FLAG_SHIM},
                                            {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}});
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("checked with the flag refused"), std::string::npos) << child.output;
}

}  // namespace
