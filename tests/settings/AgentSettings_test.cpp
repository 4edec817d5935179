// SPDX-License-Identifier: MIT
#include "settings/AgentSettings.h"

#include "settings/AgentPaths.h"
#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Points the desktop's configuration directories and the program directory into a temporary
// tree for one test, and puts everything back afterwards.
class AgentSettingsTest : public testing::Test {
protected:
    TempDir dir;
    const std::string userFile = dir / "config/Halvorn/Corvane.conf";
    const std::string formerUserFile = dir / "config/Quendal/Tarnel.conf";
    const std::string machineFile = dir / "etc-xdg/Halvorn/Corvane.conf";
    const std::string formerMachineFile = dir / "etc-xdg/Quendal/Tarnel.conf";
    const std::string programDir = dir / "program";

    void SetUp() override
    {
        env.Set("XDG_CONFIG_HOME", dir / "config");
        env.Set("XDG_CONFIG_DIRS", dir / "etc-xdg:/etc/xdg");
        fs::create_directories(programDir);
        AgentPaths::Get().ResetForTests(programDir);
    }

    void TearDown() override
    {
        AgentPaths::Get().ResetForTests();
    }

    // Writes an agent group with `lines` (nothing when `lines` is null).
    static void WriteAgentFile(const std::string& path, const char* lines)
    {
        if (lines == nullptr)
            return;
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, std::string("[Agent]\n") + lines);
    }

    ScopedEnvironment env;
};

TEST_F(AgentSettingsTest, FirstSourceWithTheKeyAnswers)
{
    const struct {
        const char* name;
        const char* user;
        const char* formerUser;
        const char* machine;
        const char* formerMachine;
        std::optional<std::string> expected;  // DefaultOptions as read; nullopt: the read fails
    } cases[] = {
        {"only former machine", nullptr, nullptr, nullptr, "DefaultOptions=fm\n", "fm"},
        {"machine hides former machine", nullptr, nullptr, "DefaultOptions=m\n", "DefaultOptions=fm\n", "m"},
        {"former user hides machine", "Other=1\n", "DefaultOptions=fu\n", "DefaultOptions=m\n", nullptr, "fu"},
        {"user wins over everything", "DefaultOptions=u\n", "DefaultOptions=fu\n", "DefaultOptions=m\n",
         "DefaultOptions=fm\n", "u"},
        {"present and empty is final", "DefaultOptions=\n", nullptr, "DefaultOptions=m\n", nullptr, ""},
        {"a group of that name is final", "[Agent/DefaultOptions]\nx=1\n", nullptr, "DefaultOptions=m\n", nullptr,
         std::nullopt},
        {"nobody has it", "Other=1\n", "Other=2\n", "Other=3\n", "Other=4\n", std::nullopt},
    };
    for (const auto& c : cases) {
        TempDir tree;
        env.Set("XDG_CONFIG_HOME", tree / "config");
        env.Set("XDG_CONFIG_DIRS", tree / "etc-xdg");
        WriteAgentFile(tree / "config/Halvorn/Corvane.conf", c.user);
        WriteAgentFile(tree / "config/Quendal/Tarnel.conf", c.formerUser);
        WriteAgentFile(tree / "etc-xdg/Halvorn/Corvane.conf", c.machine);
        WriteAgentFile(tree / "etc-xdg/Quendal/Tarnel.conf", c.formerMachine);
        AgentSettings settings;
        wxString value;
        const bool found = settings.ReadString("DefaultOptions", value);
        EXPECT_EQ(found, c.expected.has_value()) << c.name;
        if (c.expected) {
            EXPECT_EQ(value.utf8_string(), *c.expected) << c.name;
        }
        EXPECT_EQ(settings.GetDefaultOptions().utf8_string(), c.expected.value_or("")) << c.name;
    }
}

TEST_F(AgentSettingsTest, FormerNameSourcesOnlyWhereTheirFileExists)
{
    AgentSettings none;
    EXPECT_EQ(none.SourceFiles(), (std::vector<wxString>{userFile, machineFile}));

    WriteAgentFile(formerUserFile, "");
    WriteAgentFile(formerMachineFile, "");
    AgentSettings both;
    EXPECT_EQ(both.SourceFiles(), (std::vector<wxString>{userFile, formerUserFile, machineFile, formerMachineFile}));
}

TEST_F(AgentSettingsTest, WrongTypeInTheFirstSourceIsFinal)
{
    WriteAgentFile(userFile, "CacheFileTTL=ninety\nLanguageId=\n");
    WriteAgentFile(machineFile, "CacheFileTTL=30\nLanguageId=78\nDefaultBrowser=firefox %1\n");
    AgentSettings settings;
    long number = -1;
    EXPECT_FALSE(settings.ReadLong("CacheFileTTL", number));
    EXPECT_FALSE(settings.ReadLong("LanguageId", number));
    EXPECT_EQ(settings.GetCacheFileTtl(), 90);
    EXPECT_EQ(settings.ReadNumber(Setting::kLanguageId), 0);
    EXPECT_EQ(settings.GetDefaultBrowser(), "firefox %1");
}

TEST_F(AgentSettingsTest, ConstantValuesAndTheirDefaults)
{
    const struct {
        const char* lines;
        int32_t ttl;
        const char* browser;
        bool browserEnabled;
    } cases[] = {
        {"", 90, "", true},
        {"CacheFileTTL=7\nDefaultBrowser=\n", 7, "", false},
        {"CacheFileTTL=-1\nDefaultBrowser=x-www-browser %1\n", -1, "x-www-browser %1", true},
        {"CacheFileTTL=99999999999\n", 90, "", true},
    };
    for (const auto& c : cases) {
        WriteAgentFile(userFile, c.lines);
        AgentSettings settings;
        EXPECT_EQ(settings.GetCacheFileTtl(), c.ttl) << c.lines;
        EXPECT_EQ(settings.GetDefaultBrowser(), c.browser) << c.lines;
        EXPECT_EQ(settings.IsDefaultBrowserEnabled(), c.browserEnabled) << c.lines;
    }
}

TEST_F(AgentSettingsTest, SharedDirectoriesOnlyWhereTheOptionsLeftThemEmpty)
{
    WriteAgentFile(machineFile, "SharedEngineDirectory=/srv/engines\nSharedCacheDirectory=/srv/cache\n");
    AgentPaths& paths = AgentPaths::Get();
    paths.SetSharedDir("/opt/given");
    AgentSettings withOption;
    EXPECT_EQ(paths.SharedDir(), "/opt/given");
    EXPECT_EQ(paths.CacheDir(), "/srv/cache");

    paths.ResetForTests(programDir);
    AgentSettings withoutOption;
    EXPECT_EQ(paths.SharedDir(), "/srv/engines");
}

TEST_F(AgentSettingsTest, ListGroupsComesFromTheFirstSourceAndKeepsThePosition)
{
    WriteAgentFile(userFile, "[Agent/Profiles/work]\nServer=a\n[Agent/Profiles/home]\nServer=b\n[Agent]\nPlain=1\n");
    WriteAgentFile(machineFile, "[Agent/Profiles/machine]\nServer=c\n");
    AgentSettings settings;
    wxArrayString groups = settings.ListGroups("Profiles");
    groups.Sort();
    EXPECT_EQ(groups, (wxArrayString{2, std::array<wxString, 2>{"home", "work"}.data()}));
    EXPECT_TRUE(settings.ListGroups("Plain").empty()) << "an entry has no sub-groups";
    EXPECT_TRUE(settings.ListGroups("Nothing").empty());
    EXPECT_FALSE(settings.HasKey("Plain/x"));
    wxString server;
    EXPECT_TRUE(settings.ReadString("Profiles/home/Server", server));
    EXPECT_EQ(server, "b");
    EXPECT_FALSE(settings.HasKey("Nothing")) << "listing created no group";
}

TEST_F(AgentSettingsTest, DeleteGroupReachesTheFormerUserFileButNeverTheMachine)
{
    WriteAgentFile(userFile, "[Agent/Profiles/current]\nServer=a\n");
    WriteAgentFile(formerUserFile, "[Agent/Profiles/old]\nServer=b\n[Agent]\nKeep=1\n");
    WriteAgentFile(machineFile, "[Agent/Profiles/site]\nServer=c\n");
    const std::string machineBefore = ReadFile(machineFile);
    AgentSettings settings;
    EXPECT_TRUE(settings.DeleteGroup("Profiles/old"));
    EXPECT_FALSE(settings.HasKey("Profiles/old"));
    EXPECT_EQ(ReadFile(formerUserFile).find("old"), std::string::npos) << "written at once: " << ReadFile(formerUserFile);
    EXPECT_NE(ReadFile(formerUserFile).find("Keep=1"), std::string::npos);

    EXPECT_FALSE(settings.DeleteGroup("Profiles/site"));
    EXPECT_TRUE(settings.HasKey("Profiles/site"));
    EXPECT_FALSE(settings.DeleteGroup("Profiles/none"));

    EXPECT_TRUE(settings.DeleteGroup("Profiles/current"));
    EXPECT_TRUE(settings.Flush());
    EXPECT_EQ(ReadFile(userFile).find("current"), std::string::npos);
    EXPECT_EQ(ReadFile(machineFile), machineBefore);
}

TEST_F(AgentSettingsTest, WritesGoToTheUserFileAndKeepEverythingElse)
{
    // No directory yet: the first write creates it.
    {
        AgentSettings settings;
        EXPECT_TRUE(settings.Writable().Write("CurrentProfile", "work"));
        EXPECT_TRUE(settings.Flush());
    }
    EXPECT_NE(ReadFile(userFile).find("CurrentProfile=work"), std::string::npos) << ReadFile(userFile);

    const std::string original = "# kept comment\n[Agent]\ngarbage without equals\nDefaultOptions=no-sound\n"
                                 "[Agent/ServerFingerprint]\nsrv.example:4433=AB:CD\n[Other]\nforeign=1\n";
    WriteFile(userFile, original);
    {
        AgentSettings settings;
        EXPECT_TRUE(settings.Writable().Write(Setting::kLanguageId.name, 78L));
        EXPECT_TRUE(settings.Writable().Write("ServerFingerprint/new.example", "EF"));
        // Not flushed: destruction saves pending changes.
    }
    const std::string written = ReadFile(userFile);
    for (const char* kept : {"# kept comment", "garbage without equals", "DefaultOptions=no-sound",
                             "srv.example:4433=AB:CD", "[Other]", "foreign=1", "LanguageId=78", "new.example=EF"})
        EXPECT_NE(written.find(kept), std::string::npos) << kept << "\n" << written;
    AgentSettings reread;
    EXPECT_EQ(reread.ReadNumber(Setting::kLanguageId), 78);
    EXPECT_EQ(reread.GetDefaultOptions(), "no-sound");
}

// Portable mode reads and writes its own file; the machine-wide file still gives what the
// portable file does not hold, so that an administrator's policy applies there too.
TEST_F(AgentSettingsTest, PortableModeUsesItsFileThenTheMachineFile)
{
    WriteAgentFile(userFile, "DefaultOptions=user\n");
    WriteAgentFile(machineFile, "DefaultOptions=machine\nCacheFileTTL=5\nNoUntrustedCertificate=1\n");
    WriteFile(programDir + "/portable-flag", "");
    const std::string portableFile = programDir + "/etc/corvane-agent.config";
    fs::create_directories(programDir + "/etc");
    WriteFile(portableFile, "DefaultOptions=portable\n");
    const std::string userBefore = ReadFile(userFile);
    {
        AgentSettings settings;
        EXPECT_EQ(settings.SourceFiles(), (std::vector<wxString>{portableFile, machineFile}));
        EXPECT_EQ(settings.GetDefaultOptions(), "portable");
        EXPECT_EQ(settings.GetCacheFileTtl(), 5);
        EXPECT_TRUE(settings.ReadFlag(Setting::kNoUntrustedCertificate));
        EXPECT_TRUE(settings.Writable().Write("CurrentProfile", "p"));
        EXPECT_TRUE(settings.Flush());
    }
    EXPECT_NE(ReadFile(portableFile).find("CurrentProfile=p"), std::string::npos) << ReadFile(portableFile);
    EXPECT_EQ(ReadFile(portableFile).find("[Agent]"), std::string::npos) << "the portable file uses its top level";
    EXPECT_EQ(ReadFile(userFile), userBefore);
    EXPECT_FALSE(Exists(dir / "config/Quendal"));
}

TEST_F(AgentSettingsTest, ConfigOptionNamesTheOneFileRelativeToTheProgram)
{
    WriteAgentFile(userFile, "DefaultOptions=user\n");
    WriteFile(programDir + "/alt.conf", "DefaultOptions=alternate\n");
    AgentPaths::Get().SetConfigFile("alt.conf");
    {
        AgentSettings settings;
        EXPECT_EQ(settings.SourceFiles(), std::vector<wxString>{programDir + "/alt.conf"});
        EXPECT_EQ(settings.GetDefaultOptions(), "alternate");
    }
    WriteAgentFile(machineFile, "DefaultBrowser=firefox %1\n");
    AgentSettings withMachine;
    EXPECT_EQ(withMachine.SourceFiles(), (std::vector<wxString>{programDir + "/alt.conf", machineFile}));
    EXPECT_EQ(withMachine.GetDefaultBrowser(), "firefox %1");
}

std::string Utf16(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

bool LoggedAboutFile(const LogCapture& log, const std::string& path, const std::string& part)
{
    for (const std::string& line : log.Lines()) {
        if (line.rfind("settings file " + path + ": ", 0) == 0 && line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Root reads every file whatever its mode; for the life of this object the calling thread
// cannot, so a file without read permission is unreadable for root too.
class WithoutReadOverride {
public:
    WithoutReadOverride()
    {
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header_, reduced);
    }
    ~WithoutReadOverride() { syscall(SYS_capset, &header_, saved_); }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

TEST_F(AgentSettingsTest, BadFilesGiveDefaultsAndAreLogged)
{
    const struct {
        const char* name;
        std::string content;
        const char* logged;  // part of a log line about the file; null: nothing to report
        const char* defaultOptions;  // as read despite the damage
        bool writable;
    } cases[] = {
        {"garbage lines", "[Agent]\n\x01\x02 garbage\n=no key\n[broken\nDefaultOptions=ok\n[Agent] tail\n",
         "'=' expected", "ok", true},
        {"not UTF-8", "[Agent]\nDefaultOptions=caf\xE9\n", "not valid UTF-8, read as ISO-8859-1", "caf\xC3\xA9", true},
        {"zero bytes", std::string("[Agent]\nA=1") + std::string(2, '\0') + "\nDefaultOptions=after\n",
         "skipped 2 zero characters", "after", true},
        {"too large", "[Agent]\nDefaultOptions=big\n" + std::string(SettingsFile::kMaxFileBytes, '#'),
         "larger than", "", false},
        {"UTF-16 with its mark", Utf16(u"[Agent]\nDefaultOptions=wide\n"), nullptr, "wide", true},
    };
    for (const auto& c : cases) {
        WriteFile(userFile, c.content);
        LogCapture log;
        {
            AgentSettings settings;
            EXPECT_EQ(settings.GetDefaultOptions().utf8_string(), c.defaultOptions) << c.name;
            EXPECT_EQ(settings.GetCacheFileTtl(), 90) << c.name;
            EXPECT_EQ(settings.Writable().Write("Added", "1"), c.writable) << c.name;
        }
        if (c.logged != nullptr) {
            EXPECT_TRUE(LoggedAboutFile(log, userFile, c.logged)) << c.name << "\n" << log.Text();
        }
        if (!c.writable) {
            EXPECT_EQ(ReadFile(userFile), c.content) << c.name;
        }
    }
}

TEST_F(AgentSettingsTest, UnreadableFileIsNeverOverwritten)
{
    const std::string content = "[Agent]\nDefaultOptions=secret-setup\nCacheFileTTL=3\n";
    WriteAgentFile(userFile, "DefaultOptions=secret-setup\nCacheFileTTL=3\n");
    chmod(userFile.c_str(), 0);
    LogCapture log;
    {
        WithoutReadOverride unprivileged;
        if (FILE* readable = fopen(userFile.c_str(), "rb")) {
            fclose(readable);
            GTEST_SKIP() << "this process reads files without read permission";
        }
        AgentSettings settings;
        EXPECT_EQ(settings.GetDefaultOptions(), "");
        EXPECT_EQ(settings.GetCacheFileTtl(), 90);
        EXPECT_FALSE(settings.Writable().Write("CurrentProfile", "x"));
        EXPECT_FALSE(settings.DeleteGroup("Profiles"));
        EXPECT_TRUE(settings.Flush()) << "nothing pending";
    }
    chmod(userFile.c_str(), 0600);
    EXPECT_EQ(ReadFile(userFile), content);
    EXPECT_TRUE(log.Contains("settings file " + userFile + ": cannot be read; using defaults and not writing it"))
        << log.Text();
}

}  // namespace
