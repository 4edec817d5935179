// SPDX-License-Identifier: MIT
// Files and directories for the user alone: what gets 0700 and 0600, what is narrowed, and what
// is never touched.
#include "base/FileUtils.h"
#include "base/PrivateFiles.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The umask only ever takes bits away: a loose one must not open what is private, a strict
// one shows nothing.
class LooseUmask {
public:
    LooseUmask() : saved(umask(0)) {}
    ~LooseUmask() { umask(saved); }

private:
    mode_t saved;
};

TEST(PrivateFiles, DirectoriesAreMadeForTheOwnerAlone)
{
    const LooseUmask loose;
    const TempDir dir;
    fs::create_directories(dir / "existing");
    chmod((dir / "existing").c_str(), 0755);
    ASSERT_TRUE(MakePrivateDirectories(wxString::FromUTF8(dir / "existing/new/deeper")));
    EXPECT_EQ(ModeOf(dir / "existing/new"), 0700u);
    EXPECT_EQ(ModeOf(dir / "existing/new/deeper"), 0700u);
    EXPECT_EQ(ModeOf(dir / "existing"), 0755u) << "a directory that existed is left as it is";

    WriteFile(dir / "file", "x");
    EXPECT_FALSE(MakePrivateDirectories(wxString::FromUTF8(dir / "file")));
    EXPECT_FALSE(MakePrivateDirectories(wxString::FromUTF8(dir / "file/below")));
}

TEST(PrivateFiles, OwnDirectoriesAreNarrowedButNeverThroughALinkOrAnotherUsers)
{
    const struct {
        const char* what;
        mode_t before;
        bool link;
        bool theirs;
        mode_t after;
    } cases[] = {
        {"open to everybody", 0755, false, false, 0700},
        {"group may write", 0770, false, false, 0700},
        {"already private", 0700, false, false, 0700},
        {"the owner's own bits are kept", 0500, false, false, 0500},
        {"a link to an open directory", 0755, true, false, 0755},
        {"another user's", 0755, false, true, 0755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        fs::create_directories(dir / "target");
        ASSERT_EQ(chmod((dir / "target").c_str(), c.before), 0);
        if (c.theirs && (geteuid() != 0 || chown((dir / "target").c_str(), 65534, 65534) != 0))
            continue;  // giving a directory to another user needs root
        std::string narrowed = dir / "target";
        if (c.link) {
            fs::create_directory_symlink(dir / "target", dir / "link");
            narrowed = dir / "link";
        }
        NarrowOwnDirectory(wxString::FromUTF8(narrowed));
        EXPECT_EQ(ModeOf(dir / "target"), c.after);
    }
}

TEST(PrivateFiles, WrittenFilesAreTheOwnersAloneWhereAsked)
{
    const LooseUmask loose;
    const struct {
        const char* what;
        FileAccess access;
        int existingMode;  // -1: no file before
        bool binary;
        mode_t after;
    } cases[] = {
        {"new private text", FileAccess::kOwnerOnly, -1, false, 0600},
        {"new private bytes", FileAccess::kOwnerOnly, -1, true, 0600},
        {"an existing readable file is narrowed", FileAccess::kOwnerOnly, 0644, false, 0600},
        {"an existing executable one too", FileAccess::kOwnerOnly, 0755, true, 0600},
        {"a shared file keeps the ordinary mode", FileAccess::kShared, -1, false, 0666},
        {"an existing shared file keeps its mode", FileAccess::kShared, 0644, false, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        const std::string path = dir / "file";
        if (c.existingMode >= 0) {
            WriteFile(path, "a much longer text that was there before");
            ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.existingMode)), 0);
        }
        ASSERT_TRUE(DumpFileContent(wxString::FromUTF8(path), "new", 3, c.binary, c.access));
        EXPECT_EQ(ReadFile(path), "new");
        EXPECT_EQ(ModeOf(path), c.after);
    }
}

TEST(PrivateFiles, EveryWayOfWritingHonoursTheAccess)
{
    const LooseUmask loose;
    const TempDir dir;
    const wxString text = wxString::FromUTF8("caf\xc3\xa9");
    ASSERT_TRUE(WriteTextFile(wxString::FromUTF8(dir / "text"), text, FileAccess::kOwnerOnly));
    ASSERT_TRUE(DumpFileFromBase64Content(wxString::FromUTF8(dir / "base64"), "YWJj", FileAccess::kOwnerOnly));
    ASSERT_TRUE(DumpFileFromBase64Content(wxString::FromUTF8(dir / "empty"), "", FileAccess::kOwnerOnly));
    for (const char* name : {"text", "base64", "empty"})
        EXPECT_EQ(ModeOf(dir / name), 0600u) << name;
    EXPECT_EQ(ReadFile(dir / "base64"), "abc");
    EXPECT_EQ(ReadFile(dir / "text"), "caf\xc3\xa9");
}

}  // namespace
