// SPDX-License-Identifier: MIT
// The real agent with a standalone engine that behaves as a desktop browser does
// (corvane-fake-browser): no agent channel, one running instance per profile, further URLs
// handed over by second starts through a socket of its own.
#include "support/AgentWindows.h"
#include "support/DevServerHarness.h"
#include "support/PrivateHome.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr double kWaitSeconds = 120;

class StandaloneBrowser : public testing::Test {
protected:
    // The configuration's one engine "web" runs the fake browser with `options`, its profile in
    // the engine's session directory and its start page in the settings the agent writes.
    void StartAgent(const std::vector<std::string>& options)
    {
        MakePrivateHome(home);
        const std::string content = home / "content";
        fs::create_directories(content);
        WriteFile(content + "/users.json", R"({"demo": {"password": "demo"}})");
        nlohmann::json command = {BuiltProgram("corvane-fake-browser"), "--profile", "$(session_dir)/profile"};
        for (const std::string& option : options)
            command.push_back(option);
        const nlohmann::json document = {
            {"configs",
             {{"web",
               {{"name", "Web"},
                {"zone-allow", {"http://*.example.com/*"}},
                {"command", command},
                {"settings", {{"profile/prefs.ini", "homepage=http://start.example.com/\n"}}}}}}}};
        WriteFile(content + "/config.json", document.dump());

        server = std::make_unique<DevServer>(serverDir, std::vector<std::string>{"--content", content});
        ASSERT_TRUE(server->Started()) << server->Output();
        const std::string address = "127.0.0.1:" + std::to_string(server->Port());
        WriteFile(home / "config/Halvorn/Corvane.conf",
                  "[Agent]\nShowNotifications=0\n[Agent/ServerFingerprint]\n" + address + "=" + server->Fingerprint() +
                      "\n");
        env = PrivateHomeEnvironment(home);
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
            env[name] = "\x01";
        agent = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{BuiltProgram("corvane-agent"), "-s", address, "-l", "demo", "-w", "demo"}, env,
            home / "agent.out");
    }

    void TearDown() override
    {
        if (agent && agent->Running())
            (void)agent->Stop(SIGTERM);
    }

    // A second start of the agent with `url`, which it hands to the running agent.
    void Forward(const std::string& url)
    {
        const ProcessResult run = RunProgram({BuiltProgram("corvane-agent"), url}, env);
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }

    std::string Opened() const { return ReadFile(profile + "/opened.log"); }
    bool OpenedHas(const std::string& line) const { return Opened().find(line + "\n") != std::string::npos; }
    bool AgentLogHas(const std::string& text) const { return ReadFile(agentLog).find(text) != std::string::npos; }

    // `pid` still runs; a zombie waiting for its new parent does not count.
    static bool Runs(long pid)
    {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        return !stat.empty() && stat.find(") Z ") == std::string::npos;
    }

    TempDir home;
    TempDir serverDir;
    std::unique_ptr<DevServer> server;
    std::map<std::string, std::string> env;
    std::unique_ptr<BackgroundProcess> agent;
    const std::string agentLog = home / "data/Corvane/data/agent.log";
    const std::string profile = home / "data/Corvane/exec/web/profile";
};

// Connecting starts the program on the start page its settings give; further URLs reach the
// running instance through second starts, with the settings left as the program keeps them;
// a logout ends the program and the child it started, though both ignore SIGTERM.
TEST_F(StandaloneBrowser, SecondStartsHandUrlsOverAndLogoutLeavesNothingRunning)
{
    StartAgent({"--stubborn"});
    ASSERT_TRUE(WaitFor("start page", kWaitSeconds, [&] {
        return OpenedHas("start http://start.example.com/") || !agent->Running();
    })) << ReadFile(agentLog);
    ASSERT_TRUE(WaitFor("child", kWaitSeconds, [&] { return !ReadFile(profile + "/child.pid").empty(); }));
    const long child = std::stol(ReadFile(profile + "/child.pid"));
    WriteFile(profile + "/prefs.ini", "homepage=changed by the running program\n");

    for (const char* url : {"http://a.example.com/1", "http://b.example.com/2"}) {
        Forward(url);
        ASSERT_TRUE(WaitFor("hand-over", kWaitSeconds, [&] { return OpenedHas(std::string("forwarded ") + url); }))
            << Opened() << ReadFile(agentLog);
    }
    EXPECT_EQ(ReadFile(profile + "/prefs.ini"), "homepage=changed by the running program\n");
    EXPECT_FALSE(AgentLogHas("did not take"));

    EXPECT_EQ(agent->Stop(SIGTERM, kWaitSeconds).signal, 0);
    EXPECT_TRUE(WaitFor("programs ended", kWaitSeconds, [&] { return !Runs(child); }));
    const ProcessResult left = RunProgram({"pgrep", "-f", profile});
    EXPECT_NE(left.exitCode, 0) << "still running: " << left.output;
}

// A program whose second start cannot hand over ends it with a failure: the user is told the
// URL did not arrive, instead of the URL vanishing.
TEST_F(StandaloneBrowser, AFailedHandOverIsReported)
{
    StartAgent({"--no-remote"});
    ASSERT_TRUE(WaitFor("start page", kWaitSeconds, [&] {
        return OpenedHas("start http://start.example.com/") || !agent->Running();
    })) << ReadFile(agentLog);
    Forward("http://a.example.com/lost");
    const std::string report =
        "message box 'Corvane Error': Web did not take http://a.example.com/lost: its second start ended with exit "
        "code 1.";
    ASSERT_TRUE(WaitFor("report", kWaitSeconds, [&] { return AgentLogHas(report); })) << ReadFile(agentLog);
    EXPECT_FALSE(OpenedHas("forwarded http://a.example.com/lost"));
    EXPECT_TRUE(WaitFor("error box", kWaitSeconds, [&] { return !VisibleDialogs(agent->Pid()).empty(); }));
}

}  // namespace
