// SPDX-License-Identifier: MIT
// The application with a real browser program running: the quit question and the reload item
// count the engines open in it, and quitting asks it to end.
#include "support/TaskFixture.h"

#include "app/AgentApp.h"
#include "config/AgentConfiguration.h"
#include "config/CacheStateFile.h"
#include "engines/BrowserInstance.h"
#include "settings/AgentPaths.h"
#include "support/LogCapture.h"
#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>
#include <wx/menu.h>
#include <wx/utils.h>

#include <filesystem>
#include <optional>

namespace {

// Upper bound in seconds for every event-loop wait below.
constexpr double kWaitSeconds = 120;

// Builds a browser command that runs the engine host logging to hostLog, plus two configs, office
// and crm, each with the worker engine type. It is parsed from the JSON bytes with no cache state.
std::unique_ptr<AgentConfiguration> BrowserConfiguration(const std::string& hostLog)
{
    const nlohmann::json document = {
        {"browser", {{"command", {BuiltProgram("corvane-engine-host"), "--log", hostLog}}}},
        {"configs",
         {{"office", {{"env", {{"TN_ENGINE_TYPE", "worker"}}}}}, {"crm", {{"env", {{"TN_ENGINE_TYPE", "worker"}}}}}}}};
    const std::string text = document.dump();
    wxMemoryBuffer bytes;
    bytes.AppendData(text.data(), text.size());
    NoCacheState none;
    return AgentConfiguration::FromDocument(bytes, none);
}

// The question the user would be asked to quit now, answered no.
std::string QuitQuestion(AgentApp& app)
{
    // The hook answers the one expected box with No, so ConfirmQuit must return false. The box's
    // text is returned, or an empty string if not exactly one box was shown.
    ExpectBox question(wxID_NO);
    GtestModalHook hook;
    hook.AddExpectation(question);
    EXPECT_FALSE(app.ConfirmQuit());
    hook.CheckUnmetExpectations();
    return question.seen.size() == 1 ? question.seen[0].utf8_string() : std::string();
}

bool ReloadEnabled(const AgentApp& app)
{
    // Builds the menu the application would show and reads its reload item. A missing item is both
    // a test failure and false.
    wxMenu menu;
    app.BuildMenu(menu);
    const wxMenuItem* reload = menu.FindItem(kMenuReloadConfiguration);
    EXPECT_NE(reload, nullptr);
    return reload != nullptr && reload->IsEnabled();
}

TEST(RunningPrograms, QuitQuestionAndReloadCountOpenSessionsAndQuittingEndsThem)
{
    LogCapture log;
    TempDir root;
    // Points the agent's paths at a temporary program directory holding a portable-flag file. The
    // scope exit below restores the default paths.
    std::filesystem::create_directories(root / "program");
    WriteFile(root / "program/portable-flag", "");
    AgentPaths::Get().ResetForTests(root / "program");
    const ScopeExit resetPaths([] { AgentPaths::Get().ResetForTests(); });
    // XDG_RUNTIME_DIR is set under the temporary root while the test runs.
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
        // Starts the IPC service with the router, and the test stops here if it has no server.
        app->Engines().CreateService(routing);
        ASSERT_TRUE(app->Engines().Ipc().HasServer()) << log.Text();
        ASSERT_TRUE(app->SetConfiguration(BrowserConfiguration(root / "host.log")));
        EXPECT_FALSE(app->HasOpenSessions());

        BrowserInstance* browser = nullptr;
        bool wasRunning = false;
        wxString error;
        // GetBrowserInstance fills browser and wasRunning, and on failure error carries the
        // reason.
        ASSERT_TRUE(app->Engines().Programs()->GetBrowserInstance(browser, wasRunning, error)) << error;
        // Pings until the browser answers, since it may still be starting, for up to kWaitSeconds.
        ASSERT_TRUE(RunEventLoopUntil([&] { return browser->SendIpcCommand("Ping", ""); }, kWaitSeconds));
        EXPECT_FALSE(app->HasOpenSessions()) << "a browser with no engine open holds no session";

        app->Task().SetParameters(TestParameters());
        // A browser with no engine open in it holds no session: nothing is lost by quitting or
        // reloading.
        EXPECT_EQ(QuitQuestion(*app), "Are you sure you want to exit?");
        EXPECT_TRUE(ReloadEnabled(*app));

        // Opens one URL in each of the two configs. Each callback records success and reason, and
        // the event loop runs until it has fired.
        for (const char* id : {"office", "crm"}) {
            std::optional<bool> opened;
            app->Engines().Programs()->OpenUrlWithEngine(*app->Configuration()->FindConfig(id, false),
                                                         {"http://a.example/", "", false},
                                                         [&](bool done, const wxString& why) {
                                                             opened = done;
                                                             error = why;
                                                         });
            ASSERT_TRUE(RunEventLoopUntil([&] { return opened.has_value(); }, kWaitSeconds));
            ASSERT_TRUE(*opened) << error;
        }
        EXPECT_TRUE(app->HasOpenSessions());
        // With two engines open, the question begins with a warning that names 2 sessions. rfind
        // at position 0 checks that it is a prefix.
        EXPECT_EQ(QuitQuestion(*app).rfind("Warning: You have 2 opened sessions.", 0), 0u);
        // Reload is disabled while sessions are open.
        EXPECT_FALSE(ReloadEnabled(*app));
        EXPECT_TRUE(browser->IsRunning());

        // Quitting sends Kill to the browser. The test waits until no session remains, then finds
        // Kill in both the agent's log and the host's log.
        app->ReallyQuit();
        EXPECT_TRUE(RunEventLoopUntil([&] { return !app->HasOpenSessions(); }, kWaitSeconds)) << log.Text();
        EXPECT_TRUE(log.Contains("KwBrowserInstance::SendIpcCommand Kill ")) << log.Text();
        EXPECT_NE(ReadFile(root / "host.log").find(R"("topic":"Kill")"), std::string::npos);
    }
}

}  // namespace
