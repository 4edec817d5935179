// SPDX-License-Identifier: MIT
// The whole way to a running browser: the agent fetches the demo configuration from the
// development server, starts its browser (the reference engine host, windowless here) with the
// prepared environment, asks it to open, and asks it to end when the agent quits.
#include "support/LogCapture.h"
#include "support/PrivateHome.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/DevServerHarness.h"
#include "support/HostLog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Given to the demo user in users.json and on the agent's command line.
constexpr char kPassword[] = "Pw-4c2d-unlikely";
constexpr double kWaitSeconds = 120;

bool HasTopic(const std::string& path, const std::string& topic)
{
    // True when the host log holds at least one entry of that topic.
    return !HostLogTopic(path, topic).empty();
}

std::string Login()
{
    const ProcessResult id = RunProgram({"id", "-un"});
    // The user name up to the first newline; the agent's socket name carries it.
    return id.output.substr(0, id.output.find('\n'));
}

TEST(BrowserProgram, StartsAfterTheRunAndEndsWithTheAgent)
{
    TempDir home;
    MakePrivateHome(home);
    const std::string content = home / "content";
    fs::copy(std::string(CORVANE_BUILD_DIR) + "/demo", content, fs::copy_options::recursive);
    WriteFile(content + "/users.json", std::string(R"({"demo": {"password": ")") + kPassword + "\"}}");
    // The demo's browser shows windows; the test's stays windowless.
    std::string document = ReadFile(content + "/config.json");
    // "--window", is 11 characters, so only that argument and its comma are cut out, at their
    // first occurrence.
    document.replace(document.find(R"("--window",)"), 11, "");
    WriteFile(content + "/config.json", document);

    TempDir serverDir;
    DevServer server(serverDir, {"--content", content});
    ASSERT_TRUE(server.Started()) << server.Output();
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    // The fingerprint is recorded for this address, so the agent accepts the server's certificate
    // without asking.
    WriteFile(home / "config/Halvorn/Corvane.conf",
              "[Agent/ServerFingerprint]\n" + address + "=" + server.Fingerprint() + "\n");
    auto env = PrivateHomeEnvironment(home);
    // Proxies inherited by the test are overwritten, so none reaches the agent.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
        env[name] = "\x01";

    const std::string agentLog = home / "data/Corvane/data/agent.log";
    const std::string hostLog = home / "data/Corvane/data/engine-host.log";
    BackgroundProcess agent({BuiltProgram("corvane-agent"), "-s", address, "-l", "demo", "-w", kPassword}, env,
                            home / "agent.out");
    // Waits up to kWaitSeconds for the acknowledgement line, or ends early if the agent exits,
    // which the next assertion then reports.
    ASSERT_TRUE(WaitFor("browser acknowledgement", kWaitSeconds, [&] {
        return ReadFile(agentLog).find("browser acknowledged") != std::string::npos || !agent.Running();
    })) << ReadFile(agentLog);
    ASSERT_TRUE(agent.Running()) << ReadFile(home / "agent.out") << ReadFile(agentLog);
    EXPECT_TRUE(HasTopic(hostLog, "Ping"));
    EXPECT_TRUE(HasTopic(hostLog, "OpenBrowser"));

    // The host log's first record must be its start, carrying the browser's arguments and
    // environment as the agent prepared them.
    const nlohmann::json start = HostLog(hostLog).at(0);
    EXPECT_EQ(start["topic"], "start");
    EXPECT_EQ(start["argv"][0], "--role");
    EXPECT_EQ(start["argv"][1], "browser");
    const nlohmann::json& childEnv = start["env"];
    EXPECT_EQ(childEnv["TN_AGENT_IPC"], home / "run/corvane/.Corvane-" + Login() + ".sock");
    EXPECT_EQ(childEnv["CORVANE_IPC_DIR"], home / "run/corvane");
    EXPECT_EQ(childEnv["CORVANE_APP_MODEL_ID"], "halvorn.corvane");
    // canonical resolves links, so the agent must pass its real executable path.
    EXPECT_EQ(childEnv["CORVANE_AGENT_EXE_PATH"], fs::canonical(BuiltProgram("corvane-agent")).string());
    EXPECT_EQ(childEnv["CV_HOOK_EXTERNAL_BROWSER"], "1");
    EXPECT_TRUE(Exists(home / "data/Corvane/data/browser/prefs.ini")) << "in the browser's session directory";

    // Other users read a process's arguments: the password given with -w is masked there.
    const std::string arguments = ReadFile("/proc/" + std::to_string(agent.Pid()) + "/cmdline");
    EXPECT_EQ(arguments.find(kPassword), std::string::npos);
    // /proc/<pid>/cmdline separates arguments with NUL bytes, so -w must be followed by exactly as
    // many asterisks as the password has characters, which is sizeof minus its terminator.
    EXPECT_NE(arguments.find(std::string("-w") + '\0' + std::string(sizeof kPassword - 1, '*') + '\0'),
              std::string::npos);

    const ProcessResult ended = agent.Stop(SIGTERM);
    EXPECT_EQ(ended.exitCode, 0) << ReadFile(home / "agent.out");
    // After the agent's clean exit, a Kill topic in the host log shows the browser received the
    // end request that the agent log records sending.
    EXPECT_TRUE(WaitFor("browser end", kWaitSeconds, [&] { return HasTopic(hostLog, "Kill"); })) << ReadFile(agentLog);
    EXPECT_NE(ReadFile(agentLog).find("KwBrowserInstance::SendIpcCommand Kill"), std::string::npos);
}

}  // namespace
