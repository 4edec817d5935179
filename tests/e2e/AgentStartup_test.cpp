// SPDX-License-Identifier: MIT
// The real agent binary, started as a user would start it, in a private home.
#include "support/AgentWindows.h"
#include "support/LogCapture.h"
#include "support/PrivateHome.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WindowCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh home, made private in SetUp before any agent starts, and every agent runs
// with that home's environment.
class AgentStartup : public testing::Test {
protected:
    std::map<std::string, std::string> Environment() const { return PrivateHomeEnvironment(home); }

    void SetUp() override { MakePrivateHome(home); }

    // Compares whole messages as LogMessages splits them out of the log, not substrings.
    static bool HasLine(const std::string& path, const std::string& message)
    {
        const auto lines = LogMessages(path);
        return std::find(lines.begin(), lines.end(), message) != lines.end();
    }

    // Starts `program` without connection options, waits for the connection dialog to be on
    // screen, and ends the agent with SIGTERM, which answers the dialog.
    void RunUntilDialogAndTerminate(const std::vector<std::string>& argv, const std::string& log)
    {
        RunUntilDialogAndTerminate(argv, log, Environment());
    }
    void RunUntilDialogAndTerminate(const std::vector<std::string>& argv, const std::string& log,
                                    const std::map<std::string, std::string>& env)
    {
        BackgroundProcess agent(argv, env, home / "agent.out");
        // The wait also ends when the agent exits, so the next assertion can tell a dialog from an
        // early end.
        ASSERT_TRUE(WaitFor("connection dialog", 60, [&] { return DialogVisible(agent) || !agent.Running(); }))
            << ReadFile(home / "agent.out");
        ASSERT_TRUE(agent.Running()) << ReadFile(home / "agent.out") << ReadFile(log);
        EXPECT_TRUE(HasLine(log, "connection dialog shown")) << ReadFile(log);
        // A signal of 0 with exit code 0 means the agent handled SIGTERM and ended by itself
        // rather than being killed by it; the ReallyQuit line is what it logs on that path.
        const ProcessResult ended = agent.Stop(SIGTERM);
        EXPECT_EQ(ended.signal, 0) << ReadFile(home / "agent.out");
        EXPECT_EQ(ended.exitCode, 0) << "a quit is not a failure: " << ReadFile(home / "agent.out");
        EXPECT_TRUE(HasLine(log, "ReallyQuit: (nil)")) << ReadFile(log);
    }

    static bool DialogVisible(BackgroundProcess& agent)
    {
        // Any visible dialog window of the agent's process counts.
        return !VisibleDialogs(agent.Pid()).empty();
    }

    TempDir home;
};

TEST_F(AgentStartup, HelpListsEveryOption)
{
    const ProcessResult help = RunProgram({BuiltProgram("corvane-agent"), "--help"}, Environment());
    EXPECT_EQ(help.exitCode, 0) << help.output;
    // Each text is looked for on its own, so the order and layout of the help are not checked.
    // Some options, such as -w, -i and -h, are checked only by their flag.
    const char* expected[] = {
        "-d, --debug", "Log debug messages", "-p, --portable", "Force portable behaviour",
        "-c, --config=<str>", "Alternate configuration file", "-P, --profile=<str>", "Profile to use",
        "-s, --server=<str>", "Server to connect to", "-l, --user=<str>", "Username", "-w, --password=<str>",
        "-o, --open=<str>", "Session to open", "-u, --open-url=<str>", "Url to open", "-t, --temp-dir=<str>",
        "Directory for temporary files", "-A, --shared-dir=<str>", "Shared directory for Corvane packages",
        "-H, --cache-dir=<str>", "Shared cache directory for Corvane packages", "-F, --offline",
        "Offline mode, directly use backup configuration file", "-x, --proxy=<str>",
        "Proxy server to use (can be none)", "-k, --service=<str>", "Kerberos Service", "-i, --locale=<str>",
        "-O, --only-connect", "Do not start browser after connection", "-f, --browser-hook=<str>",
        "Browser call interception (internal)", "-h, --help", "--verbose", "--explain-url=<str>", "--strict",
        "--config-file=<str>", "--check-config=<str>"};
    for (const char* text : expected)
        EXPECT_NE(help.output.find(text), std::string::npos) << text;
}

// Cancelling the connection dialog of a first start is the user's choice to quit: the agent
// ends with success, not with the failure of a start that went wrong.
TEST_F(AgentStartup, CancelledFirstDialogEndsWithSuccess)
{
    BackgroundProcess agent({BuiltProgram("corvane-agent")}, Environment(), home / "agent.out");
    std::string dialog;
    // The first visible dialog is kept so that Escape can be sent to that very window; an early
    // exit also ends the wait.
    ASSERT_TRUE(WaitFor("connection dialog", 60, [&] {
        const std::vector<std::string> shown = VisibleDialogs(agent.Pid());
        dialog = shown.empty() ? std::string() : shown.front();
        return !dialog.empty() || !agent.Running();
    })) << ReadFile(home / "agent.out");
    // An empty id here means the agent ended without ever showing the dialog.
    ASSERT_FALSE(dialog.empty()) << ReadFile(home / "agent.out");
    ASSERT_TRUE(IsDrawn(dialog));
    // windowfocus --sync waits until the dialog has focus, so the Escape key reaches it.
    RunProgram({"xdotool", "windowfocus", "--sync", dialog, "key", "Escape"});
    ASSERT_TRUE(WaitFor("end", 60, [&] { return !agent.Running(); })) << ReadFile(home / "agent.out");
    // The agent ended before this call, so signal 0 and exit code 0 are the result of the Escape
    // alone.
    const ProcessResult ended = agent.Stop(SIGTERM);
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.exitCode, 0) << ReadFile(home / "agent.out");
}

TEST_F(AgentStartup, WindowlessCommandsNeedNoDisplay)
{
    auto env = Environment();
    // Both display variables are overwritten, so the commands below get no display from the test's
    // environment, yet they must still work.
    env["DISPLAY"] = "\x01";
    env["WAYLAND_DISPLAY"] = "\x01";
    const ProcessResult help = RunProgram({BuiltProgram("corvane-agent"), "--help"}, env);
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find("--explain-url=<str>"), std::string::npos) << help.output;

    const std::string document = home / "config.json";
    WriteFile(document, R"({"configs": {"web": {"name": "Web", "command": ["web"],
        "zone-allow": ["https://*.example.com/*"], "urls": ["https://www.example.com/*"]}}})");
    WriteFile(home / "broken.json", "{\"configs\": {\"a\": [1,,]}}");
    // Each of these once ended the agent with std::bad_alloc or kept it waiting for a writer.
    const std::string directory = home / "directory.json";
    fs::create_directory(directory);
    const std::string fifo = home / "fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = home / "huge.json";
    WriteFile(huge, "{}");
    // (256 << 20) + 1 = 268435457 bytes, one byte over the 268435456-byte limit that the case
    // expects in its reason.
    fs::resize_file(huge, (std::uintmax_t{256} << 20) + 1);
    // Each case gives the arguments, the exit status and a line the output must contain: 0 for a
    // decision or a clean check, 1 for the strict refusal, and 2 for any error.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string line;
    } cases[] = {
        {{"--explain-url", "https://www.example.com/a", "--config-file", document}, 0, "decision: open in engine web"},
        {{"--explain-url=https://other.example.org/", "--open", "web", "--strict", "--config-file", document}, 1,
         "message: Access to https://other.example.org/ is not allowed in the 'Web' configuration."},
        {{"--explain-url", "https://www.example.com/", "--config-file", home / "broken.json"}, 2, "error: "},
        {{"--explain-url", "https://www.example.com/"}, 2,
         "error: no usable backup configuration at " + (home / "data/Corvane/data/config.json") +
             " (no connection has saved one yet)"},
        {{"--check-config", document}, 0, "result: clean"},
        {{"--check-config", home / "broken.json"}, 2, "line 1: error:"},
        {{"--check-config", home / "missing.json"}, 2, "error: cannot read"},
        {{"--check-config", directory}, 2, "reason: it is a directory"},
        {{"--check-config", fifo}, 2, "reason: it is not a regular file"},
        {{"--check-config", huge}, 2, "reason: it is larger than 268435456 bytes"},
        {{"--explain-url", "https://www.example.com/", "--config-file", directory}, 2, "error: cannot read"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{BuiltProgram("corvane-agent")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult run = RunProgram(argv, env);
        // The trace names the first argument and the whole output, so a failing case can be told
        // apart from the others.
        SCOPED_TRACE(c.args.front() + "\n" + run.output);
        EXPECT_EQ(run.exitCode, c.status);
        EXPECT_NE(run.output.find(c.line), std::string::npos);
    }

    // From the saved copy, both commands say so and when it was retrieved.
    const std::string backup = home / "data/Corvane/data/config.json";
    // The copy lands where the fourth case found no backup, so --explain-url without --config-file
    // now reads it, and --check-config is pointed at it directly.
    fs::copy_file(document, backup);
    // touch sets a fixed modification time, which both commands must report as the retrieval time.
    ASSERT_EQ(RunProgram({"touch", "-d", "2026-12-01 08:30:00", backup}).exitCode, 0);
    const std::string savedCopy = "configuration: saved copy at " + backup + ", retrieved 2026-12-01 08:30:00\n";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--explain-url", "https://www.example.com/a"}, {"--check-config", backup}}) {
        std::vector<std::string> argv{BuiltProgram("corvane-agent")};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult run = RunProgram(argv, env);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // rfind(savedCopy, 0) == 0 means the output must begin with the saved-copy line.
        EXPECT_EQ(run.output.rfind(savedCopy, 0), 0u) << run.output;
    }
}

TEST_F(AgentStartup, ExplainUrlMatchesZoneHostsAgainstTheUrlsHost)
{
    const std::string document = home / "config.json";
    // The engine is allowed in *.example.com but denied in its legacy subdomain; the cases check
    // which host the agent takes from each URL.
    WriteFile(document, R"({"configs": {"intranet": {"name": "Intranet", "command": ["intranet"],
        "zone-allow": ["https://*.example.com/*"], "zone-deny": ["https://*.legacy.example.com/*"]}}})");
    const struct {
        const char* url;
        std::vector<std::string> lines;
    } cases[] = {
        {"https://a.example.com/x", {"host: a.example.com\n", "decision: open in engine intranet"}},
        {"https://evil.test/x.example.com/",
         {"host: evil.test\n", "engine intranet result: outside its zones", "decision: external browser"}},
        {"https://a.example.com@evil.test/", {"host: evil.test\n", "decision: external browser"}},
        {"https://evil.test\\.example.com/", {"host: evil.test\n", "decision: external browser"}},
        {"https://evil.test@a.legacy.example.com/", {"host: a.legacy.example.com\n", "engine intranet result: denied"}},
    };
    for (const auto& c : cases) {
        const ProcessResult run =
            RunProgram({BuiltProgram("corvane-agent"), "--explain-url", c.url, "--config-file", document}, Environment());
        SCOPED_TRACE(std::string(c.url) + "\n" + run.output);
        for (const std::string& line : c.lines)
            EXPECT_NE(run.output.find(line), std::string::npos) << line;
    }
}

TEST_F(AgentStartup, UnknownOptionShowsUsageAndEnds)
{
    const ProcessResult run = RunProgram({BuiltProgram("corvane-agent"), "--no-such-option"}, Environment());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.signal, 0);
    EXPECT_NE(run.output.find("Usage:"), std::string::npos) << run.output;
    // No agent log means the agent ended on the bad option before opening its log.
    EXPECT_FALSE(Exists(home / "data/Corvane/data/agent.log"));
}

TEST_F(AgentStartup, InstalledModeWritesDebugLogThenAgentLog)
{
    const std::string debugLog = home / "tmp/corvane-log.txt";
    const std::string agentLog = home / "data/Corvane/data/agent.log";
    // Server, user and password on the command line: straight to the connection run, no dialog.
    BackgroundProcess agent({BuiltProgram("corvane-agent"), "-d", "-s", "srv.example:4433", "-l", "jo", "-w", "pw!"},
                            Environment(), home / "agent.out");
    // The wait ends on the log line or on an early exit; either way, SIGTERM below ends the agent
    // and collects its status.
    ASSERT_TRUE(WaitFor("connection run", 60, [&] {
        return HasLine(agentLog, "connecting without the connection dialog") || !agent.Running();
    })) << ReadFile(home / "agent.out");
    // The run fails (no such server) and its error box may be up: the end of the session
    // answers it and the agent ends cleanly.
    const ProcessResult ended = agent.Stop(SIGTERM);
    EXPECT_EQ(ended.exitCode, 0) << ReadFile(home / "agent.out") << ReadFile(agentLog);
    EXPECT_TRUE(HasLine(agentLog, "connecting without the connection dialog")) << ReadFile(agentLog);
    EXPECT_FALSE(HasLine(agentLog, "connection dialog shown"));
    // Options reach only the debug log, with the password masked as ******.
    EXPECT_TRUE(HasLine(debugLog, "O: server = srv.example:4433")) << ReadFile(debugLog);
    EXPECT_TRUE(HasLine(debugLog, "O: user = jo"));
    EXPECT_TRUE(HasLine(debugLog, "O: password = ******"));
    EXPECT_FALSE(HasLine(agentLog, "O: server = srv.example:4433")) << "options are logged before the agent log opens";
    // The password must appear in neither log nor in the settings file.
    for (const std::string& log : {debugLog, agentLog, std::string(home / "config/Halvorn/Corvane.conf")})
        EXPECT_EQ(ReadFile(log).find("pw!"), std::string::npos) << log;
}

TEST_F(AgentStartup, PortableModeKeepsEverythingBesideTheProgram)
{
    // The program directory is where the executable really lives, so the portable agent is a copy.
    const std::string program = home / "portable/corvane-agent";
    fs::create_directories(home / "portable");
    fs::copy_file(BuiltProgram("corvane-agent"), program);
    // The presence of this empty file beside the program is what selects portable mode here.
    WriteFile(home / "portable/portable-flag", "");
    const std::string agentLog = home / "portable/data/data/agent.log";
    RunUntilDialogAndTerminate({program, "--debug"}, agentLog);
    EXPECT_TRUE(Exists(home / "portable/tmp/corvane-log.txt"));
    // Nothing may be written to the installed-mode data directory.
    EXPECT_FALSE(Exists(home / "data/Corvane"));
    // No catalogue beside the copy: the agent says so and runs in English.
    const auto lines = LogMessages(agentLog);
    const bool missingCatalogue = std::find(lines.begin(), lines.end(), "Cannot find corvane.mo file") != lines.end();
    const bool english = std::find(lines.begin(), lines.end(), "Language (56) loaded") != lines.end();
    EXPECT_TRUE(missingCatalogue || english) << ReadFile(agentLog);
}

TEST_F(AgentStartup, LanguageSelection)
{
    const struct {
        std::vector<std::string> args;
        std::string lang;
        const char* loaded;
    } cases[] = {
        {{"--locale", "fr_FR"}, "C.UTF-8", "Language (78) loaded"},
        {{"-i", "de"}, "fr_FR.UTF-8", "Language (87) loaded"},
        {{}, "nl_NL.UTF-8", "Language (54) loaded"},
        {{}, "es_ES.UTF-8", "Language (56) loaded"},
        {{"--locale", "xx_YY"}, "fr_FR.UTF-8", "Language information not found"},
    };
    for (const auto& c : cases) {
        // A fresh TMPDIR for each case keeps each run's debug log apart.
        TempDir tmp;
        std::vector<std::string> argv = {BuiltProgram("corvane-agent"), "-d"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto env = Environment();
        env["LANG"] = c.lang;
        env["TMPDIR"] = tmp.Path();
        // Removing the agent log first keeps the previous case's "connection dialog shown" line
        // from ending this wait at once.
        fs::remove(home / "data/Corvane/data/agent.log");
        BackgroundProcess agent(argv, env, home / "agent.out");
        const std::string debugLog = tmp / "corvane-log.txt";
        // EXPECT instead of ASSERT, so a case that never shows the dialog still lets the others
        // run.
        EXPECT_TRUE(WaitFor("language", 60, [&] { return HasLine(home / "data/Corvane/data/agent.log", "connection dialog shown"); }))
            << ReadFile(home / "agent.out");
        agent.Stop(SIGTERM);
        // The debug log holds what happened before the agent log opened.
        const std::string all = ReadFile(debugLog) + ReadFile(home / "data/Corvane/data/agent.log");
        EXPECT_NE(all.find(c.loaded), std::string::npos) << c.lang << "\n" << all;
    }
}

TEST_F(AgentStartup, FormerProductDirectoryIsMigrated)
{
    // A file in the former directory, checked at the end to be left in place.
    WriteFile(home / "data/Tarnel/cache/package.zip", "zip");
    const std::string agentLog = home / "data/Corvane/data/agent.log";
    RunUntilDialogAndTerminate({BuiltProgram("corvane-agent")}, agentLog);
    // The new log already sits in the new directory, so the old one is left where it is.
    EXPECT_TRUE(HasLine(agentLog, "Not moving " + (home / "data/Tarnel") + " to " + (home / "data/Corvane") +
                                      ": already exists."))
        << ReadFile(agentLog);
    EXPECT_TRUE(Exists(home / "data/Tarnel/cache/package.zip"));
}

// What another user of the machine could have planted does not stop the agent: a named pipe at
// the debug log's path (the temporary directory is shared) is not used and does not hold the
// start, and with no usable runtime directory and a socket directory that belongs to someone
// else the agent runs without its channel and says why. What it makes for itself is private.
TEST_F(AgentStartup, PlantedPipeAndForeignSocketDirectoryDoNotStopTheAgent)
{
    const std::string pipe = home / "tmp/corvane-log.txt";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    const std::string fallback = home / "data/Corvane/run";
    // Giving the fallback directory another user and group id needs root, so the foreign-directory
    // part runs only as root.
    const bool foreign = geteuid() == 0;
    if (foreign) {
        fs::create_directories(fallback);
        ASSERT_EQ(chown(fallback.c_str(), 65534, 65534), 0);
    }
    auto env = Environment();
    // A runtime directory that does not exist sends the sockets to the fallback under the data
    // directory.
    env["XDG_RUNTIME_DIR"] = home / "no-such-runtime";
    const std::string agentLog = home / "data/Corvane/data/agent.log";
    RunUntilDialogAndTerminate({BuiltProgram("corvane-agent"), "--debug"}, agentLog, env);

    // The refusal goes to the agent's own output, since the debug log is the very file being
    // refused.
    EXPECT_NE(ReadFile(home / "agent.out").find("not using the log file " + pipe + ": it is no regular file"),
              std::string::npos)
        << ReadFile(home / "agent.out");
    struct stat info {};
    // lstat does not follow a link, so a pipe replaced by a link would fail S_ISFIFO.
    ASSERT_EQ(lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe is left as it was";
    EXPECT_TRUE(HasLine(agentLog, "IPC: XDG_RUNTIME_DIR " + (home / "no-such-runtime") +
                                      " is no directory of this user's; the sockets go to " + fallback))
        << ReadFile(agentLog);
    if (foreign) {
        EXPECT_TRUE(HasLine(agentLog, "IPC is off: other programs and a second start cannot reach this agent"))
            << ReadFile(agentLog);
        // Nothing is created in a socket directory owned by someone else.
        EXPECT_TRUE(fs::is_empty(fallback));
    }
    for (const auto& [path, mode] : std::vector<std::pair<std::string, mode_t>>{
             {home / "data/Corvane", 0700}, {home / "data/Corvane/data", 0700}, {agentLog, 0600}}) {
        ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
        // Masking with 0777 drops the file type and the set-id and sticky bits, leaving only the
        // permissions to compare.
        EXPECT_EQ(info.st_mode & 0777, mode) << path;
    }
}

}  // namespace
