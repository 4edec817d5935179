// SPDX-License-Identifier: MIT
// The application while a URL waits for a browser that is slow to answer: the event loop goes
// on, and a configuration that replaces the running one meanwhile does not pull the browser,
// its engine or its configuration from under the waiting request.
#include "support/TaskFixture.h"

#include "app/AgentApp.h"
#include "config/AgentConfiguration.h"
#include "config/CacheStateFile.h"
#include "engines/BrowserInstance.h"
#include "engines/EnginePrograms.h"
#include "engines/IpcRequest.h"
#include "settings/AgentPaths.h"
#include "support/HostLog.h"
#include "support/LogCapture.h"
#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>

#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>
#include <filesystem>

namespace {

constexpr double kWaitSeconds = 120;

std::unique_ptr<AgentConfiguration> ConfigurationFrom(const nlohmann::json& document)
{
    const std::string text = document.dump();
    wxMemoryBuffer bytes;
    bytes.AppendData(text.data(), text.size());
    NoCacheState none;
    return AgentConfiguration::FromDocument(bytes, none);
}

std::unique_ptr<AgentConfiguration> ConfigurationWithBrowser(const nlohmann::json& command)
{
    return ConfigurationFrom(
        {{"browser", {{"command", command}}},
         {"configs", {{"office", {{"env", {{"TN_ENGINE_TYPE", "worker"}}}, {"zone-allow", {"http://*"}}}}}}});
}

// A real agent application object with its IPC service, in a private directory.
class AgentWithBrowser : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root / "program");
        WriteFile(root / "program/portable-flag", "");
        AgentPaths::Get().ResetForTests(root / "program");
        previous = wxApp::GetInstance();
        app = new AgentApp;
        wxApp::SetInstance(app);
        routingHost = std::make_unique<AgentRoutingHost>(*app);
        routing = std::make_unique<UrlRouter>(*routingHost);
        app->Engines().CreateService(*routing);
        ASSERT_TRUE(app->Engines().Ipc().HasServer()) << log.Text();
    }

    void TearDown() override
    {
        app->Engines().TearDown();
        wxTheApp->ProcessPendingEvents();
        routing.reset();
        routingHost.reset();
        delete app;
        wxApp::SetInstance(previous);
        AgentPaths::Get().ResetForTests();
    }

    LogCapture log;
    TempDir root;
    const ScopedEnvironment env{{"XDG_RUNTIME_DIR", root / "run"}};
    wxAppConsole* previous = nullptr;
    AgentApp* app = nullptr;
    std::unique_ptr<AgentRoutingHost> routingHost;
    std::unique_ptr<UrlRouter> routing;
};

TEST_F(AgentWithBrowser, ConfigurationReplacedWhileAUrlWaitsForTheBrowser)
{
    const std::string hostLog = root / "host.log";
    ASSERT_TRUE(app->SetConfiguration(ConfigurationWithBrowser(
        {BuiltProgram("corvane-engine-host"), "--log", hostLog, "--ready-after", "1500"})));
    OpenUrlRequest request;
    request.url = "http://a.example/waited";
    EXPECT_TRUE(routing->OpenUrl(request)) << "on its way: the browser is still starting";
    std::weak_ptr<EnginePrograms> waiting = app->Engines().Programs()->shared_from_this();
    const long pid = app->Engines().Programs()->Instances().at(0)->Pid();
    const ScopeExit stopBrowser([pid] { kill(static_cast<pid_t>(pid), SIGTERM); });

    // The next configuration arrives while the request waits.
    ASSERT_TRUE(app->SetConfiguration(ConfigurationWithBrowser({"true"})));
    EXPECT_FALSE(waiting.expired()) << "the waiting request holds the programs it started";

    ASSERT_TRUE(RunEventLoopUntil([&] { return !HostLogTopic(hostLog, "OpenWorkerUrl").empty(); }, kWaitSeconds))
        << log.Text();
    EXPECT_NE(HostLogTopic(hostLog, "OpenWorkerUrl").at(0)["data"].get<std::string>().find("http://a.example/waited"),
              std::string::npos);
    EXPECT_TRUE(waiting.expired()) << "released once the request has ended";
}

// A request from another program whose engine cannot be started is answered no, and the user
// sees why.
TEST_F(AgentWithBrowser, AProgramThatCannotStartIsRefusedAtOnce)
{
    ASSERT_TRUE(app->SetConfiguration(
        ConfigurationFrom({{"configs", {{"legacy", {{"command", {"/nonexistent"}}, {"zone-allow", {"http://*"}}}}}}})));
    ExpectBox launchError(wxID_OK);
    GtestModalHook hook;
    hook.AddExpectation(launchError);
    const wxString service = app->Engines().Ipc().ServiceName();
    std::atomic<int> answer{-1};
    std::thread requester([&] {
        answer = SendIpcRequest(service, "OpenUrlEx", wxString::FromUTF8("http://a.example/\x1E\x1ER1\x1E\x1E")) ? 1 : 0;
    });
    const bool answered =
        RunEventLoopUntil([&] { return answer >= 0 && !launchError.seen.empty(); }, kWaitSeconds);
    requester.join();
    ASSERT_TRUE(answered) << log.Text();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(launchError.seen.at(0), "Unable to start new browser process");
}

// The longest time between two ticks of a 50 ms timer while a URL waits for a browser that does
// not answer, until the wait gives up and says so: one that answers every "Ping" with no, and one
// that listens but never accepts, so that every "Ping" lasts its whole deadline. Printed for the
// record: a machine may be busy, so the figure is not held against a limit.
TEST_F(AgentWithBrowser, TheEventLoopTurnsWhileTheBrowserDoesNotAnswer)
{
    const std::string hostLog = root / "host.log";
    const struct {
        const char* name;
        const char* option;
    } browsers[] = {
        {"answers no", "--ready-after"},
        {"never accepts", "--never-accept"},
    };
    for (const auto& browser : browsers) {
        SCOPED_TRACE(browser.name);
        nlohmann::json command = {BuiltProgram("corvane-engine-host"), "--log", hostLog, browser.option};
        if (std::string(browser.option) == "--ready-after")
            command.push_back("100000000");
        ASSERT_TRUE(app->SetConfiguration(ConfigurationWithBrowser(command)));

        ExpectBox failure(wxID_OK);
        GtestModalHook hook;
        hook.AddExpectation(failure);
        wxTimer ticks;
        auto last = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration longest{};
        ticks.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, now - last);
            last = now;
        });
        ticks.Start(50);
        OpenUrlRequest request;
        request.url = "http://a.example/never";
        last = std::chrono::steady_clock::now();
        EXPECT_TRUE(routing->OpenUrl(request));
        ASSERT_TRUE(RunEventLoopUntil([&] { return !failure.seen.empty(); }, kWaitSeconds)) << log.Text();
        ticks.Stop();
        // A wait that held the loop until its end had no tick at all.
        longest = std::max(longest, std::chrono::steady_clock::now() - last);
        EXPECT_TRUE(failure.seen.at(0).StartsWith("Could not communicate with browser. Did it fail to start?"))
            << failure.seen.at(0);
        const auto longestMs = std::chrono::duration_cast<std::chrono::milliseconds>(longest).count();
        std::cout << "browser that " << browser.name << ": longest gap between two 50 ms ticks during the wait: "
                  << longestMs << " ms\n";

        const auto quitStarted = std::chrono::steady_clock::now();
        const std::shared_ptr<EnginePrograms> programs = app->Engines().Programs()->shared_from_this();
        programs->KillAll();
        const auto killMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  quitStarted)
                                .count();
        std::cout << "browser that " << browser.name << ": asking it to end took " << killMs << " ms\n";
        const long pid = programs->Instances().at(0)->Pid();
        if (pid > 0)
            kill(static_cast<pid_t>(pid), SIGKILL);
        EXPECT_TRUE(RunEventLoopUntil([&] { return programs->RunningCount() == 0; }, kWaitSeconds));
    }
}

}  // namespace
