// SPDX-License-Identifier: MIT
#include "ConfigFixture.h"

#include "config/SettingsFiles.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

class SettingsFilesTest : public ConfigFixture {
protected:
    // Session directory "web" below the exec directory, the base for every relative settings file
    // name.
    wxString Session() const { return wxString::FromUTF8(ExecDir() + "/web"); }
};

TEST_F(SettingsFilesTest, WritesTextAndBase64FilesBelowTheSessionDirectory)
{
    // Only the file in the substitution list gets variables replaced; the last entry checks a
    // non-ASCII name and content.
    const TextMap text{{"prefs/deep/user.js", "dir=$(session_dir|unix_sep) data=$(data)"},
                       {"plain.ini", "dir=$(session_dir|unix_sep)"},
                       {wxString::FromUTF8("caf\xC3\xA9.txt"), wxString::FromUTF8("\xC3\xA9t\xC3\xA9")}};
    // "AAEC/w==" decodes to the four bytes 00 01 02 ff; an empty value still creates an empty
    // file.
    const TextMap base64{{"bin/a.bin", "AAEC/w=="}, {"empty.bin", ""}};
    wxArrayString substitution;
    substitution.push_back("prefs/deep/user.js");
    wxString error;
    ASSERT_TRUE(WriteSettingsFiles(error, text, Session(), base64, substitution)) << error;
    const std::string session = ExecDir() + "/web";
    EXPECT_EQ(ReadFile(session + "/prefs/deep/user.js"), "dir=" + session + " data=" + DataDir());
    EXPECT_EQ(ReadFile(session + "/plain.ini"), "dir=$(session_dir|unix_sep)") << "only listed files are substituted";
    EXPECT_EQ(ReadFile(session + "/caf\xC3\xA9.txt"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(ReadFile(session + "/bin/a.bin"), std::string("\x00\x01\x02\xff", 4));
    ASSERT_TRUE(Exists(session + "/empty.bin"));
    EXPECT_EQ(ReadFile(session + "/empty.bin"), "");
}

// Settings files may carry tokens and an engine's profile: each file 0600 and each directory
// made for one 0700, whatever the umask, and a file an older agent left readable is narrowed.
TEST_F(SettingsFilesTest, FilesAndTheirDirectoriesAreTheUsersAlone)
{
    const std::string session = ExecDir() + "/web";
    WriteFile(session + "/old.ini", "older");
    // Widens the old file's permissions to 0644, so the test sees whether overwriting narrows them
    // again.
    ASSERT_EQ(chmod((session + "/old.ini").c_str(), 0644), 0);
    const TextMap text{{"profile/deep/user.js", "a"}, {"old.ini", "b"}};
    const TextMap base64{{"bin/a.bin", "AAEC/w=="}};
    wxString error;
    // With umask 0 the process itself masks no bits, so any 0600 or 0700 must come from the
    // writer; the umask is restored before any assertion can stop the test.
    const mode_t saved = umask(0);
    const bool written = WriteSettingsFiles(error, text, Session(), base64, wxArrayString());
    umask(saved);
    ASSERT_TRUE(written) << error;
    const struct {
        const char* path;
        mode_t mode;
    } expected[] = {
        {"/profile", 0700}, {"/profile/deep", 0700}, {"/bin", 0700},
        {"/profile/deep/user.js", 0600}, {"/old.ini", 0600}, {"/bin/a.bin", 0600},
    };
    for (const auto& e : expected) {
        struct stat info {};
        ASSERT_EQ(stat((session + e.path).c_str(), &info), 0) << e.path;
        // Masking with 0777 compares only the permission bits, not the file-type bits.
        EXPECT_EQ(info.st_mode & 0777, e.mode) << e.path;
    }
    EXPECT_EQ(ReadFile(session + "/old.ini"), "b");
}

TEST_F(SettingsFilesTest, FailuresNameTheFile)
{
    // A plain file where a directory would have to be created.
    WriteFile(program / "blocker", "a file where a directory should be");
    // Links in the session directory that lead out of it: to a directory, and as the file.
    std::filesystem::create_directories(ExecDir() + "/web");
    std::filesystem::create_directories(program / "outside");
    WriteFile(program / "outside/kept.ini", "kept");
    // A linked directory and a linked file inside the session directory, both leading to
    // program/outside.
    std::filesystem::create_directory_symlink(program / "outside", ExecDir() + "/web/link");
    std::filesystem::create_symlink(program / "outside/kept.ini", ExecDir() + "/web/alias.ini");
    const struct {
        const char* what;
        wxString directory;
        const char* name;
        const char* content;
        bool base64;
        std::string error;
    } cases[] = {
        {"undecodable base64", Session(), "x.bin", "!!!!", true, "Unable to write settings file " + ExecDir() + "/web/x.bin"},
        {"parent is a file", wxString::FromUTF8(program / "blocker"), "x.ini", "a", false,
         "Unable to create directory for settings file " + program / "blocker/x.ini"},
        {"climbs out", Session(), "../other/x.ini", "a", false,
         "Unable to write settings file " + ExecDir() + "/web/../other/x.ini"},
        {"absolute", Session(), "/x.ini", "a", false, "Unable to write settings file " + ExecDir() + "/web//x.ini"},
        {"climbs out from inside", Session(), "a/../../x.ini", "a", false,
         "Unable to write settings file " + ExecDir() + "/web/a/../../x.ini"},
        {"climbs out through a dot", Session(), "a/./../..", "a", false,
         "Unable to write settings file " + ExecDir() + "/web/a/./../.."},
        {"parent alone", Session(), "..", "a", false, "Unable to write settings file " + ExecDir() + "/web/.."},
        {"through a linked directory", Session(), "link/x.ini", "a", false,
         "Unable to write settings file " + ExecDir() + "/web/link/x.ini"},
        {"onto a linked file", Session(), "alias.ini", "a", false,
         "Unable to write settings file " + ExecDir() + "/web/alias.ini"},
    };
    for (const auto& c : cases) {
        wxString error;
        // Error texts join directory and name as given, without normalizing, which is why "/x.ini"
        // appears as "web//x.ini".
        EXPECT_FALSE(WriteSettingFile(c.content, error, c.directory, c.name, c.base64)) << c.what;
        EXPECT_EQ(error.utf8_string(), c.error) << c.what;
    }
    // No case wrote outside the session directory, and the linked file's target keeps its old
    // content.
    EXPECT_FALSE(Exists(ExecDir() + "/other"));
    EXPECT_FALSE(Exists(ExecDir() + "/x.ini"));
    EXPECT_FALSE(Exists(program / "outside/x.ini"));
    EXPECT_EQ(ReadFile(program / "outside/kept.ini"), "kept");
}

TEST_F(SettingsFilesTest, StopsAtTheFirstFailingFile)
{
    wxString error;
    // Text files are written before base64 files; "%%" does not decode, so b.bin fails.
    EXPECT_FALSE(WriteSettingsFiles(error, {{"a.ini", "a"}}, Session(), {{"b.bin", "%%"}, {"c.bin", "AA=="}}, {}));
    EXPECT_EQ(error.utf8_string(), "Unable to write settings file " + ExecDir() + "/web/b.bin");
    // The text file written before the failure stays, and c.bin is never attempted.
    EXPECT_TRUE(Exists(ExecDir() + "/web/a.ini"));
    EXPECT_FALSE(Exists(ExecDir() + "/web/c.bin"));
}

}  // namespace
