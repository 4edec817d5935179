// SPDX-License-Identifier: MIT
// The settings store as the real agent uses it at start-up, in a private home.
#include "support/LogCapture.h"
#include "support/PrivateHome.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Runs the real agent in a private home against a user settings file and checks the log messages
// it writes during start-up. Each test writes the settings file, then calls RunAgent with extra
// arguments; RunAgent deletes the old log, waits for one of the two start-up messages, stops the
// agent with SIGTERM and returns the log lines. Because the log is deleted first, a test that runs
// the agent twice sees only the second run's messages the second time.
class SettingsAtStartup : public testing::Test {
protected:
    std::map<std::string, std::string> Environment() const { return PrivateHomeEnvironment(home); }

    void SetUp() override { MakePrivateHome(home); }

    void WriteUserSettings(const std::string& content) const { WriteFile(userFile, content); }

    // Runs the agent until start-up is complete, ends it, and returns its log messages.
    std::vector<std::string> RunAgent(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {BuiltProgram("corvane-agent")};
        argv.insert(argv.end(), args.begin(), args.end());
        fs::remove(agentLog);
        BackgroundProcess agent(argv, Environment(), home / "agent.out");
        // Without complete connection options start-up ends in the connection dialog.
        EXPECT_TRUE(WaitFor("start-up", 60, [&] {
            const auto lines = LogMessages(agentLog);
            // Either start-up message ends the wait, and so does the agent exiting; after an early
            // exit, the Running check below then fails.
            return Has(lines, "start-up complete") || Has(lines, "connection dialog shown") || !agent.Running();
        })) << ReadFile(home / "agent.out");
        EXPECT_TRUE(agent.Running()) << ReadFile(home / "agent.out") << ReadFile(agentLog);
        const ProcessResult ended = agent.Stop(SIGTERM);
        EXPECT_EQ(ended.signal, 0) << ReadFile(home / "agent.out");
        return LogMessages(agentLog);
    }

    static bool Has(const std::vector<std::string>& lines, const std::string& message)
    {
        return std::find(lines.begin(), lines.end(), message) != lines.end();
    }

    TempDir home;
    const std::string userFile = home / "config/Halvorn/Corvane.conf";
    const std::string agentLog = home / "data/Corvane/data/agent.log";
};

TEST_F(SettingsAtStartup, DefaultOptionsOverrideTheCommandLine)
{
    // ";;" separates the two stored options, so the agent is expected to log both the server and
    // no-sound.
    WriteUserSettings("[Agent]\nDefaultOptions=server=srv.example:4433;;no-sound\n");
    const auto lines = RunAgent({"--server", "cmdline.example"});
    EXPECT_TRUE(Has(lines, "O: server = srv.example:4433")) << ReadFile(agentLog);
    EXPECT_TRUE(Has(lines, "O: no-sound"));
    // The search for the command-line server starts after the stored one, so lines such as "server
    // = cmdline.example" then "server = srv.example:4433" pass, and the reverse order fails.
    const auto fromSettings = std::find(lines.begin(), lines.end(), "O: server = srv.example:4433");
    EXPECT_EQ(std::find(fromSettings, lines.end(), "O: server = cmdline.example"), lines.end())
        << "the stored value comes after the command line's";
}

TEST_F(SettingsAtStartup, StoredLanguageUnlessTheCommandLineNamesOne)
{
    WriteUserSettings("[Agent]\nLanguageId=78\n");
    const auto stored = RunAgent({});
    EXPECT_TRUE(Has(stored, "KWLoadLanguage(78)")) << ReadFile(agentLog);
    EXPECT_TRUE(Has(stored, "Language (78) loaded")) << ReadFile(agentLog);

    // RunAgent deleted the first run's log, so the checks below see only this run's messages.
    const auto given = RunAgent({"--locale", "de_DE"});
    const std::string all = ReadFile(agentLog);
    EXPECT_FALSE(Has(given, "KWLoadLanguage(78)")) << all;
    EXPECT_EQ(all.find("Language (78) loaded"), std::string::npos) << all;
}

TEST_F(SettingsAtStartup, DamagedSettingsFileStartsWithDefaults)
{
    // The damage is a control byte, a bare "=", an unclosed section header, a non-UTF-8 value and
    // three NUL bytes, all ahead of one valid entry.
    const std::string damaged = std::string("[Agent]\n\x01garbage\n=\n[half\nCacheFileTTL=\xFF\xFE\n") +
                                std::string(3, '\0') + "DefaultOptions=no-sound\n";
    WriteUserSettings(damaged);
    const auto lines = RunAgent({});
    EXPECT_TRUE(Has(lines, "connection dialog shown"));
    EXPECT_TRUE(Has(lines, "O: no-sound")) << "entries after the damage are still read\n" << ReadFile(agentLog);
    const std::string prefix = "settings file " + userFile + ": ";
    // rfind at position 0 matches only a line that starts with the prefix.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }))
        << ReadFile(agentLog);
    // A byte-for-byte comparison shows the agent did not rewrite or repair the damaged file.
    EXPECT_EQ(ReadFile(userFile), damaged) << "nothing was written";
}

}  // namespace
