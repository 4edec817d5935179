// SPDX-License-Identifier: MIT
// The application with a real browser program running: the quit question counts it, and
// quitting asks it to end.
#include "support/TaskFixture.h"

#include "app/AgentApp.h"
#include "config/AgentConfiguration.h"
#include "engines/BrowserInstance.h"
#include "settings/AgentPaths.h"
#include "support/LogCapture.h"
#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>
#include <wx/utils.h>

#include <filesystem>

namespace {

constexpr double kWaitSeconds = 120;

std::unique_ptr<AgentConfiguration> BrowserConfiguration(const std::string& hostLog)
{
    const nlohmann::json document = {
        {"browser", {{"command", {BuiltProgram("corvane-engine-host"), "--log", hostLog}}}},
        {"configs", {{"office", {{"env", {{"TN_ENGINE_TYPE", "worker"}}}}}}}};
    const std::string text = document.dump();
    wxMemoryBuffer bytes;
    bytes.AppendData(text.data(), text.size());
    struct DiscardingCacheState : CacheStateStore {
        void Read(AgentConfiguration&) override {}
        bool Write(AgentConfiguration&) override { return true; }
    } none;
    return AgentConfiguration::FromDocument(bytes, none);
}

TEST(RunningPrograms, QuitQuestionCountsThemAndQuittingEndsThem)
{
    LogCapture log;
    TempDir root;
    std::filesystem::create_directories(root / "program");
    WriteFile(root / "program/portable-flag", "");
    AgentPaths::Get().ResetForTests(root / "program");
    const ScopeExit resetPaths([] { AgentPaths::Get().ResetForTests(); });
    const ScopedEnvironment env{{"XDG_RUNTIME_DIR", root / "run"}};
    {
        wxAppConsole* previous = wxApp::GetInstance();
        auto* app = new AgentApp;
        wxApp::SetInstance(app);
        // The test program's own application comes back, and the agent's goes, however the
        // block ends.
        const ScopeExit restoreApp([&] {
            wxTheApp->ProcessPendingEvents();
            delete app;
            wxApp::SetInstance(previous);
        });
        AgentRoutingHost routingHost(*app);
        UrlRouter routing(routingHost);
        app->Engines().CreateService(routing);
        ASSERT_TRUE(app->Engines().Ipc().HasServer()) << log.Text();
        ASSERT_TRUE(app->SetConfiguration(BrowserConfiguration(root / "host.log")));
        EXPECT_FALSE(app->HasOpenSessions());

        BrowserInstance* browser = nullptr;
        bool wasRunning = false;
        wxString error;
        ASSERT_TRUE(app->Engines().Programs()->GetBrowserInstance(browser, wasRunning, error)) << error;
        ASSERT_TRUE(RunEventLoopUntil([&] { return browser->SendIpcCommand("Ping", ""); }, kWaitSeconds));
        EXPECT_TRUE(app->HasOpenSessions());

        ExpectBox question(wxID_NO);
        GtestModalHook hook;
        hook.AddExpectation(question);
        EXPECT_FALSE(app->ConfirmQuit());
        hook.CheckUnmetExpectations();
        ASSERT_EQ(question.seen.size(), 1u);
        EXPECT_EQ(question.seen[0].rfind("Warning: You have 1 opened session.", 0), 0u) << question.seen[0];
        EXPECT_TRUE(browser->IsRunning());

        app->ReallyQuit();
        EXPECT_TRUE(RunEventLoopUntil([&] { return !app->HasOpenSessions(); }, kWaitSeconds)) << log.Text();
        EXPECT_TRUE(log.Contains("KwBrowserInstance::SendIpcCommand Kill ")) << log.Text();
        EXPECT_NE(ReadFile(root / "host.log").find(R"("topic":"Kill")"), std::string::npos);
    }
}

}  // namespace
