// SPDX-License-Identifier: MIT
#include "base/FileUtils.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(FileUtils, MoveDirectory)
{
    enum class Target { Missing, Empty, NonEmpty };
    const struct {
        const char* name;
        bool fromExists;
        Target target;
        bool moved;
    } cases[] = {
        {"onto nothing", true, Target::Missing, true},
        {"onto an empty directory", true, Target::Empty, true},
        {"onto a non-empty directory", true, Target::NonEmpty, false},
        {"from nothing", false, Target::Missing, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string from = dir / "Tarnel";
        const std::string to = dir / "Corvane";
        if (c.fromExists)
            WriteFile(from + "/data/agent.log", "old");
        if (c.target == Target::Empty)
            fs::create_directory(to);
        if (c.target == Target::NonEmpty)
            WriteFile(to + "/data/agent.log", "new");
        wxString error;
        EXPECT_TRUE(MoveDirectory(from, to, error)) << c.name;
        EXPECT_TRUE(error.empty()) << c.name;
        EXPECT_EQ(Exists(to + "/data/agent.log") && ReadFile(to + "/data/agent.log") == "old", c.moved) << c.name;
        EXPECT_EQ(Exists(from), c.fromExists && !c.moved) << c.name;
    }
}

TEST(FileUtils, MoveDirectoryReportsFailure)
{
    TempDir dir;
    WriteFile(dir / "from/file", "x");
    wxString error;
    EXPECT_FALSE(MoveDirectory(dir / "from", dir / "missing-parent/to", error));
    EXPECT_TRUE(error.StartsWith("An error occurred while moving ")) << error;
    EXPECT_TRUE(Exists(dir / "from/file"));
}

TEST(FileUtils, BuildCommandLine)
{
    LogCapture capture;
    const struct {
        std::vector<const char*> args;
        const char* line;
    } cases[] = {
        {{}, ""},
        {{"/usr/bin/engine"}, "\"/usr/bin/engine\""},
        {{"a b", "", "say \"hi\""}, "\"a b\" \"\" \"say \\\"hi\\\"\""},
        {{"C:\\dir\\"}, "\"C:\\dir\\\""},
    };
    for (const auto& c : cases) {
        wxArrayString args;
        for (const char* a : c.args)
            args.Add(a);
        EXPECT_EQ(BuildCommandLine(args), c.line);
    }
    EXPECT_TRUE(capture.Contains("Cmd: \"a b\" \"\" \"say \\\"hi\\\"\""));
}

TEST(FileUtils, FileHoldsDigest)
{
    TempDir dir;
    const struct {
        const char* content;
        bool holds;
    } cases[] = {
        {"SHA1:0a1b", true},
        {"SHA1:0a1b\n", false},
        {"SHA1:0A1B", false},
        {"MD5:0a1b", false},
        {"\xef\xbb\xbfSHA1:0a1b", true},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "f.digest", c.content);
        EXPECT_EQ(FileHoldsDigest(dir / "f.digest", "0a1b"), c.holds) << c.content;
    }
    EXPECT_FALSE(FileHoldsDigest(dir / "missing.digest", "0a1b"));
}

TEST(FileUtils, DumpFileFromBase64Content)
{
    TempDir dir;
    const std::string path = dir / "settings.bin";
    EXPECT_TRUE(DumpFileFromBase64Content(path, "AP8Q"));
    EXPECT_EQ(ReadFile(path), std::string("\0\xff\x10", 3));
    // A line break is not strict Base64: nothing is written.
    EXPECT_FALSE(DumpFileFromBase64Content(path, "YW\nJj"));
    EXPECT_EQ(ReadFile(path), std::string("\0\xff\x10", 3));
    EXPECT_TRUE(DumpFileFromBase64Content(path, ""));
    EXPECT_EQ(ReadFile(path), "");
}

TEST(FileUtils, WriteTextFileIsUtf8AndCreatesNoParent)
{
    TempDir dir;
    EXPECT_TRUE(WriteTextFile(dir / "t.txt", wxString::FromUTF8("d\xc3\xa9j\xc3\xa0")));
    EXPECT_EQ(ReadFile(dir / "t.txt"), "d\xc3\xa9j\xc3\xa0");
    EXPECT_FALSE(WriteTextFile(dir / "no/such/t.txt", "x"));
    EXPECT_TRUE(EnsureParentDir(dir / "made/of/parents/t.txt"));
    EXPECT_TRUE(fs::is_directory(dir / "made/of/parents"));
}

TEST(FileUtils, DeleteTreeNeverFollowsLinksOut)
{
    TempDir dir;
    WriteFile(dir / "outside/keep.txt", "keep");
    WriteFile(dir / "tree/a/b.txt", "b");
    fs::create_directory_symlink(dir / "outside", dir / "tree/link");
    EXPECT_TRUE(DeleteTree(dir / "tree/"));
    EXPECT_FALSE(Exists(dir / "tree"));
    EXPECT_EQ(ReadFile(dir / "outside/keep.txt"), "keep");
    EXPECT_FALSE(DeleteTree(dir / "tree"));
}

}  // namespace
