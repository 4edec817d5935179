// SPDX-License-Identifier: MIT
// Real agents of one user and of two: the second start of a user hands its request to the
// first and ends, and nothing an earlier agent left behind keeps the next one from starting.
#include "support/LogCapture.h"
#include "support/PrivateHome.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr double kWaitSeconds = 120;

bool HasLine(const std::string& path, const std::string& message)
{
    const auto lines = LogMessages(path);
    return std::find(lines.begin(), lines.end(), message) != lines.end();
}

// A user of its own: home, data, settings and runtime directories below one temporary directory.
struct User {
    User() { MakePrivateHome(home); }
    std::map<std::string, std::string> Environment() const { return PrivateHomeEnvironment(home); }
    std::string AgentLog() const { return home / "data/Corvane/data/agent.log"; }
    std::string Socket() const { return home / "run/corvane/.Corvane-" + Login() + ".sock"; }
    static std::string Login()
    {
        const ProcessResult id = RunProgram({"id", "-un"});
        return id.output.substr(0, id.output.find('\n'));
    }

    // The agent without connection parameters, waiting in its connection dialog.
    std::unique_ptr<BackgroundProcess> StartAgent(std::vector<std::string> args = {}) const
    {
        args.insert(args.begin(), BuiltProgram("corvane-agent"));
        // An earlier agent's lines must not answer for this one.
        fs::remove(AgentLog());
        auto agent = std::make_unique<BackgroundProcess>(args, Environment(), home / "agent.out");
        EXPECT_TRUE(WaitFor("connection dialog", kWaitSeconds, [&] {
            return HasLine(AgentLog(), "connection dialog shown") || !agent->Running();
        })) << ReadFile(home / "agent.out");
        EXPECT_TRUE(agent->Running()) << ReadFile(home / "agent.out") << ReadFile(AgentLog());
        return agent;
    }

    TempDir home;
};

TEST(SingleInstance, SecondStartHandsItsRequestToTheFirst)
{
    User user;
    auto first = user.StartAgent();
    const std::string firstLog = ReadFile(user.AgentLog());
    EXPECT_TRUE(HasLine(user.AgentLog(), "Ipc Daemon running")) << firstLog;

    const struct {
        std::vector<std::string> args;
        const char* engineId;
        std::string received;
    } cases[] = {
        {{"http://example.org/a"}, nullptr, "IPC OpenUrl(http://example.org/a)"},
        {{"-o", "office"}, nullptr, "IPC OpenSession(office )"},
        {{"-o", "office", "-u", "http://x.example/"}, nullptr, "IPC OpenSession(office http://x.example/)"},
        {{"-f", "iexplore-noframemerging", "http://x.example/"}, nullptr,
         "IPC BrowserHook(iexplore-noframemerging\x1E\x1Ehttp://x.example/)"},
        {{"-f", "iexplore", "http://y.example/"}, "legacy", "IPC BrowserHook(iexplore\x1Elegacy\x1Ehttp://y.example/)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        TempDir tmp;
        auto env = user.Environment();
        env["TMPDIR"] = tmp.Path();
        env["TN_ENGINE_ID"] = c.engineId != nullptr ? c.engineId : "\x01";
        std::vector<std::string> argv = {BuiltProgram("corvane-agent"), "-d"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The first agent waits in its connection dialog: it has no configuration to open
        // anything with, so it refuses at once, and the second start says so and fails.
        const ProcessResult second = RunProgram(argv, env);
        EXPECT_NE(second.exitCode, 0) << second.output;
        EXPECT_NE(second.output.find("the request was not handed over: the running agent refused the request"),
                  std::string::npos)
            << second.output;
        EXPECT_TRUE(HasLine(tmp / "corvane-log.txt", "forwarding cmdline")) << ReadFile(tmp / "corvane-log.txt");
        EXPECT_TRUE(HasLine(user.AgentLog(), c.received)) << ReadFile(user.AgentLog());
    }
    // The first agent's log goes on from where it was: the second one never opened it.
    EXPECT_EQ(ReadFile(user.AgentLog()).rfind(firstLog, 0), 0u);
    EXPECT_TRUE(first->Running());
    EXPECT_EQ(first->Stop(SIGTERM).exitCode, 0);
    EXPECT_FALSE(Exists(user.Socket())) << "the socket goes with the agent";
}

// A link that carries how to connect is no address: a second start with one hands no URL over,
// and its password reaches neither agent's log.
TEST(SingleInstance, ACredentialLinkIsNeverHandedOverAsAUrl)
{
    User user;
    auto first = user.StartAgent();
    TempDir tmp;
    auto env = user.Environment();
    env["TMPDIR"] = tmp.Path();
    const ProcessResult second = RunProgram(
        {BuiltProgram("corvane-agent"), "-d", "corvane://jo:s3cret@cfg.example:4433/?password=s3cret2&profile=Work"}, env);
    const std::string logs = ReadFile(tmp / "corvane-log.txt") + ReadFile(user.AgentLog());
    EXPECT_EQ(logs.find("OpenUrl(corvane:"), std::string::npos) << logs;
    EXPECT_EQ(logs.find("s3cret"), std::string::npos) << logs;
    EXPECT_EQ(second.output.find("s3cret"), std::string::npos) << second.output;
    EXPECT_TRUE(first->Running());
    EXPECT_EQ(first->Stop(SIGTERM).exitCode, 0);
}

// Once the agent is the desktop's link handler, a link clicked while it does not run must not be
// lost: it goes to the user's own browser (the DefaultBrowser command, or the desktop's default
// when the setting is absent), and the hook start ends without a service. A DefaultBrowser that
// is present and empty forbids the user's own browser: the link is not opened, and the start
// fails saying why.
TEST(SingleInstance, BrowserHookWithoutAnAgentHandsTheLinkToTheExternalBrowser)
{
    const struct {
        const char* name;
        bool setting;         // DefaultBrowser is present
        bool settingRecorder; // ...and names the recorder; otherwise it is empty
        bool opened;
    } cases[] = {
        {"DefaultBrowser command", true, true, true},
        {"desktop default", false, false, true},
        {"DefaultBrowser present and empty", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        User user;
        const std::string recorder = user.home / "recorder";
        const std::string record = user.home / "opened";
        WriteFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + record + ".part && mv " + record + ".part " +
                                record + "\n");
        ASSERT_EQ(chmod(recorder.c_str(), 0700), 0);
        // The desktop's default browser is the recorder too, so that a link handed to it shows.
        fs::create_directories(user.home / "bin");
        fs::create_directories(user.home / "data/applications");
        WriteFile(user.home / "bin/xdg-settings", "#!/bin/sh\necho recorder.desktop\n");
        ASSERT_EQ(chmod((user.home / "bin/xdg-settings").c_str(), 0700), 0);
        WriteFile(user.home / "data/applications/recorder.desktop",
                  "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder + " %u\n");
        if (c.setting)
            WriteFile(user.home / "config/Halvorn/Corvane.conf",
                      "[Agent]\nDefaultBrowser=" + std::string(c.settingRecorder ? recorder : "") + "\n");
        auto env = user.Environment();
        const char* path = std::getenv("PATH");
        env["PATH"] = user.home / "bin:" + (path != nullptr ? path : "");

        const ProcessResult hook =
            RunProgram({BuiltProgram("corvane-agent"), "-f", "iexplore", "http://x.example/"}, env);
        EXPECT_FALSE(Exists(user.Socket()));
        if (c.opened) {
            EXPECT_EQ(hook.exitCode, 0) << hook.output;
            ASSERT_TRUE(WaitFor("the external browser", 30, [&] { return Exists(record); }));
            EXPECT_EQ(ReadFile(record), "http://x.example/\n");
            EXPECT_TRUE(HasLine(user.AgentLog(),
                                "browser hook without a running agent: http://x.example/ goes to the external browser"))
                << ReadFile(user.AgentLog());
            continue;
        }
        EXPECT_NE(hook.exitCode, 0) << hook.output;
        EXPECT_FALSE(Exists(record));
        EXPECT_NE(hook.output.find("http://x.example/ was not opened: no Corvane agent runs and the DefaultBrowser "
                                   "setting is empty."),
                  std::string::npos)
            << hook.output;
        EXPECT_TRUE(HasLine(user.AgentLog(),
                            "browser hook without a running agent: http://x.example/ is not opened, DefaultBrowser is "
                            "empty"))
            << ReadFile(user.AgentLog());
    }
}

TEST(SingleInstance, AgentsOfTwoUsersDoNotMeet)
{
    User one;
    User two;
    auto first = one.StartAgent();
    auto second = two.StartAgent();
    for (const User* user : {&one, &two}) {
        EXPECT_TRUE(HasLine(user->AgentLog(), "Ipc Daemon running")) << ReadFile(user->AgentLog());
        EXPECT_FALSE(HasLine(user->AgentLog(), "forwarding cmdline"));
    }
    EXPECT_EQ(first->Stop(SIGTERM).exitCode, 0);
    EXPECT_EQ(second->Stop(SIGTERM).exitCode, 0);
}

TEST(SingleInstance, KilledAgentDoesNotBlockTheNextStart)
{
    User user;
    user.StartAgent()->Stop(SIGKILL);
    ASSERT_TRUE(Exists(user.Socket()));
    ASSERT_TRUE(Exists(user.home / "data/Corvane/.Corvane-" + User::Login()));

    auto next = user.StartAgent();
    EXPECT_TRUE(HasLine(user.AgentLog(), "IPC replacing the stale socket " + user.Socket())) << ReadFile(user.AgentLog());
    EXPECT_TRUE(HasLine(user.AgentLog(), "Ipc Daemon running"));
    EXPECT_EQ(next->Stop(SIGTERM).exitCode, 0);
}

TEST(SingleInstance, SocketDirectoryOthersCanReadIsRefused)
{
    User user;
    fs::create_directories(user.home / "run/corvane");
    chmod((user.home / "run/corvane").c_str(), 0755);
    auto agent = user.StartAgent();
    const std::string log = ReadFile(user.AgentLog());
    EXPECT_TRUE(HasLine(user.AgentLog(), "IPC socket directory refused: " + user.home / "run/corvane" +
                                             " is open to other users (mode 755)"))
        << log;
    EXPECT_TRUE(HasLine(user.AgentLog(), "Daemon Failed to create an IPC service."));
    EXPECT_FALSE(Exists(user.Socket()));
    EXPECT_EQ(agent->Stop(SIGTERM).exitCode, 0);
}

}  // namespace
