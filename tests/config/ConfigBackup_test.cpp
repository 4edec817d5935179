// SPDX-License-Identifier: MIT
#include "ConfigFixture.h"

#include "config/CacheStateFile.h"
#include "config/ConfigBackup.h"
#include "config/UserSettings.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

const std::string kDocument =
    R"({"browser": {"homepage": "intra.example/start", "command": ["b"]}, "packages": {}, "configs": {}})";

class ConfigBackupTest : public ConfigFixture {
protected:
    // The backup lands as config.json in the data directory. BackupPath() reports it once it
    // exists.
    std::string BackupFile() const { return DataDir() + "/config.json"; }
};

TEST_F(ConfigBackupTest, WritesCacheStateFirstThenTheBytesAsReceived)
{
    // These are static because store.write is set to a captureless lambda. The flag starts true,
    // so the check fails if the hook never runs.
    static std::string backupPath;
    static bool backupExistedDuringCacheWrite;
    backupPath = BackupFile();
    backupExistedDuringCacheWrite = true;
    TestCacheStore store;
    store.write = [](AgentConfiguration&) {
        backupExistedDuringCacheWrite = Exists(backupPath);
        return true;
    };
    // While no backup exists BackupPath() is empty, but calling it already creates the data
    // directory.
    EXPECT_EQ(BackupPath(), "");
    EXPECT_TRUE(Exists(DataDir())) << "asking for the path creates the data directory";

    const std::string compressed = GzipCompress(kDocument);
    const auto configuration = BuildConfiguration(compressed);
    ASSERT_TRUE(configuration->configured);
    // WriteBackup writes the cache state first: at that moment the backup file must not exist yet.
    // The backup keeps the compressed bytes exactly as received, and the in-memory document is
    // released afterwards.
    EXPECT_TRUE(WriteBackup(*configuration, store));
    EXPECT_FALSE(backupExistedDuringCacheWrite);
    EXPECT_EQ(ReadFile(BackupFile()), compressed);
    EXPECT_EQ(configuration->document.GetDataLen(), 0u);
    EXPECT_EQ(BackupPath(), BackupFile());

    // Reading the written backup back must give the same model as the original build.
    const auto restored = AgentConfiguration::FromBackupFile(BackupPath());
    EXPECT_EQ(Describe(*restored), Describe(*configuration));
}

// What the server sent is the user's alone: the backup and cache.json are 0600, and ones an
// older agent left readable are narrowed when next written.
TEST_F(ConfigBackupTest, BackupAndCacheStateAreTheUsersAlone)
{
    const std::string cacheJson = DataDir() + "/cache.json";
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "files left readable by an older agent" : "new files");
        std::filesystem::remove(BackupFile());
        std::filesystem::remove(cacheJson);
        if (existed) {
            WriteFile(BackupFile(), "older");
            WriteFile(cacheJson, "{}");
            chmod(BackupFile().c_str(), 0644);
            chmod(cacheJson.c_str(), 0644);
        }
        const auto configuration = BuildConfiguration(kDocument);
        // umask(0) makes the 0600 seen below come from WriteBackup itself, not from the process
        // mask. The saved mask is restored before any assertion can return early.
        const mode_t saved = umask(0);
        const bool written = WriteBackup(*configuration, CacheJsonStore());
        umask(saved);
        ASSERT_TRUE(written);
        for (const std::string& file : {BackupFile(), cacheJson}) {
            struct stat info {};
            ASSERT_EQ(stat(file.c_str(), &info), 0) << file;
            EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
        }
        EXPECT_EQ(ReadFile(BackupFile()), kDocument);
    }
}

// The data directory is made read-only so that writing fails. The checks on the result are skipped
// for root, whom mode bits do not stop. Either way the document is released, so a second call has
// nothing to write and returns false.
TEST_F(ConfigBackupTest, AFailedWriteKeepsThePreviousBackup)
{
    WriteFile(BackupFile(), "previous");
    const auto configuration = BuildConfiguration(kDocument);
    ASSERT_EQ(chmod(DataDir().c_str(), 0555), 0);
    TestCacheStore none;
    const bool written = WriteBackup(*configuration, none);
    chmod(DataDir().c_str(), 0755);
    if (geteuid() != 0) {
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadFile(BackupFile()), "previous");
    }
    EXPECT_EQ(configuration->document.GetDataLen(), 0u) << "the document is released in every case";
    EXPECT_FALSE(WriteBackup(*configuration, none)) << "nothing left to write";
}

TEST_F(ConfigBackupTest, StartPage)
{
    const auto configuration = BuildConfiguration(kDocument);
    const auto blank = BuildConfiguration(R"({"browser": {"command": ["b"]}})");
    const auto invalid = BuildConfiguration("[]");
    const struct {
        const AgentConfiguration* configuration;
        const char* requested;
        const char* page;
    } cases[] = {
        {configuration.get(), "", "http://intra.example/start"},
        {configuration.get(), "www.example.org/a", "http://www.example.org/a"},
        {configuration.get(), "https://x.example/", "https://x.example/"},
        {blank.get(), "", "about:blank"},
        {invalid.get(), "https://x.example/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartPage(*c.configuration, c.requested), c.page) << c.requested;
}

// With startup=lastSession, an empty request yields an empty page only until browserInstanceMade
// is set. After that the homepage is used. An explicit request is served in both states.
TEST_F(ConfigBackupTest, LastSessionGivesAnEmptyStartPageOnlyBeforeTheBrowserInstanceIsMade)
{
    WriteFile(DataDir() + "/userSettings.ini", "[general]\nstartup=lastSession\n");
    const auto configuration = BuildConfiguration(kDocument);
    EXPECT_EQ(StartPage(*configuration, ""), "");
    EXPECT_EQ(StartPage(*configuration, "a.example"), "http://a.example");
    configuration->browserInstanceMade = true;
    EXPECT_EQ(StartPage(*configuration, ""), "http://intra.example/start");
}

// A missing file gives the default. The file here starts with a byte-order mark, which must not
// hide the [general] section. Values come back as UTF-8, and a key in an absent section still
// gives the default.
TEST_F(ConfigBackupTest, UserSettingsDefaults)
{
    EXPECT_EQ(ReadUserSetting("general/startup", "homepage"), "homepage");
    WriteFile(DataDir() + "/userSettings.ini", "\xEF\xBB\xBF[general]\nstartup=lastSession\nhomepage=caf\xC3\xA9\n");
    EXPECT_EQ(ReadUserSetting("general/startup", "homepage"), "lastSession");
    EXPECT_EQ(ReadUserSetting("general/homepage", "x").utf8_string(), "caf\xC3\xA9");
    EXPECT_EQ(ReadUserSetting("other/homepage", "x"), "x");
}

}  // namespace
