// SPDX-License-Identifier: MIT
#include "settings/AgentPaths.h"

#include "platform/os_version.h"
#include "settings/Languages.h"
#include "support/TempDir.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <wx/intl.h>
#include <wx/language.h>
#include <wx/utils.h>

namespace {

class AgentPathsTest : public testing::Test {
protected:
    void TearDown() override { AgentPaths::Get().ResetForTests(); }
    TempDir program;
};

TEST_F(AgentPathsTest, PortableModeMarkers)
{
    const struct {
        const char* marker;
        int mode;
    } cases[] = {{nullptr, AgentPaths::kInstalled},
                 {"portable-flag", AgentPaths::kPortable},
                 {"etc/corvane-agent.config", AgentPaths::kPortable}};
    for (const auto& c : cases) {
        TempDir dir;
        if (c.marker)
            WriteFile(dir / c.marker, "");
        AgentPaths::Get().ResetForTests(dir.Path());
        EXPECT_EQ(AgentPaths::Get().Mode(), c.mode) << (c.marker ? c.marker : "no marker");
    }
}

TEST_F(AgentPathsTest, PortableLayoutLivesBelowTheProgram)
{
    WriteFile(program / "portable-flag", "");
    AgentPaths& paths = AgentPaths::Get();
    paths.ResetForTests(program.Path());
    EXPECT_EQ(paths.AgentLogPath(), program / "data/data/agent.log");
    EXPECT_EQ(paths.DataDir(), program / "data");
    EXPECT_EQ(paths.FormerDataDir(), "") << "portable data never lived elsewhere";
    EXPECT_EQ(paths.TempDir(), program / "tmp");
    EXPECT_TRUE(Exists(program / "tmp"));
    EXPECT_EQ(paths.TempFilePath("-log.txt", true), program / "tmp/corvane-log.txt");
    EXPECT_EQ(paths.ConfigLocation(), program / "etc/corvane-agent.config");
    paths.SetConfigFile("conf/alt.config");
    EXPECT_EQ(paths.ConfigLocation(), program / "conf/alt.config");
    paths.SetConfigFile("/etc/alt.config");
    EXPECT_EQ(paths.ConfigLocation(), "/etc/alt.config");
    paths.SetConfigFile("C:alt.config");  // no drive letters here: relative
    EXPECT_EQ(paths.ConfigLocation(), program / "C:alt.config");
}

TEST_F(AgentPathsTest, InstalledLayoutFollowsXdg)
{
    TempDir data;
    const ScopedEnvironment env{{"XDG_DATA_HOME", data.Path()}};
    AgentPaths& paths = AgentPaths::Get();
    paths.ResetForTests(program.Path());
    // The product's name until start-up names the application; the directory follows the name.
    EXPECT_EQ(paths.DataDir(), data / "Corvane");
    paths.SetApplicationName("Renamed");
    EXPECT_EQ(paths.DataDir(), data / "Renamed");
    paths.SetApplicationName("Corvane");
    EXPECT_EQ(paths.DataDir(), data / "Corvane");
    EXPECT_EQ(paths.AgentLogPath(), data / "Corvane/data/agent.log");
    EXPECT_EQ(paths.FormerDataDir(), data / "Tarnel");
    paths.SetTempDirOption("/var/tmp/x");
    EXPECT_EQ(paths.TempFilePath("name", false), "/var/tmp/x/name");
}

// Only the last part of the path names the product: a data home whose own path holds the
// product's name must not make the migration look in (and move from) a sibling of that home.
TEST_F(AgentPathsTest, FormerDataDirIsTheSiblingOfTheDataDir)
{
    TempDir root;
    const std::string home = root / "Corvane-home";
    const ScopedEnvironment env{{"XDG_DATA_HOME", home}};
    AgentPaths& paths = AgentPaths::Get();
    paths.ResetForTests(program.Path());
    EXPECT_EQ(paths.DataDir(), home + "/Corvane");
    EXPECT_EQ(paths.FormerDataDir(), home + "/Tarnel");
}

TEST(OsVersion, KernelRelease)
{
    const struct {
        const char* release;
        bool ok;
        int major, minor;
    } cases[] = {{"6.1.0-18-amd64", true, 6, 1}, {"5.15", true, 5, 15}, {"6", false, 0, 0}, {"x.y", false, 0, 0}};
    for (const auto& c : cases) {
        int major = 0, minor = 0;
        EXPECT_EQ(ParseKernelRelease(c.release, major, minor), c.ok) << c.release;
        if (c.ok) {
            EXPECT_EQ(major, c.major);
            EXPECT_EQ(minor, c.minor);
        }
    }
    EXPECT_TRUE(OsVersionString().StartsWith("LINUX-"));
}

TEST(Languages, Resolution)
{
    const struct {
        int requested;
        int system;
        int loaded;
    } cases[] = {
        {0, StoredLanguage::kFrench, StoredLanguage::kFrench},
        {0, StoredLanguage::kDutch, StoredLanguage::kDutch},
        {0, -1, StoredLanguage::kEnglish},  // a system language without a stored number
        {0, StoredLanguage::kDutchBelgian, StoredLanguage::kEnglish},
        {StoredLanguage::kDutchBelgian, StoredLanguage::kFrench, StoredLanguage::kEnglish},
        {StoredLanguage::kGerman, StoredLanguage::kFrench, StoredLanguage::kGerman},
        {12345, StoredLanguage::kFrench, StoredLanguage::kEnglish},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveLanguage(c.requested, c.system), c.loaded) << c.requested << " / " << c.system;
    EXPECT_EQ(ToToolkitLanguage(StoredLanguage::kFrench), wxLANGUAGE_FRENCH);
    EXPECT_EQ(FromToolkitLanguage(wxLANGUAGE_DUTCH_BELGIAN), StoredLanguage::kDutchBelgian);
    EXPECT_EQ(FromToolkitLanguage(wxLocale::FindLanguageInfo("nl_NL")->Language), StoredLanguage::kDutch);
    EXPECT_EQ(FromToolkitLanguage(wxLocale::FindLanguageInfo("de_DE")->Language), StoredLanguage::kGerman);
    EXPECT_EQ(FromToolkitLanguage(wxLocale::FindLanguageInfo("fr_BE")->Language), -1);
    EXPECT_EQ(FromToolkitLanguage(wxLANGUAGE_SPANISH), -1);
}

}  // namespace
