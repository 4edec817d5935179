// SPDX-License-Identifier: MIT
// Links clicked inside an engine go through the agent: the real agent runs the engine host as
// its browser, with windows, on pages of the test's own whose zones name the engines; real
// clicks on their links are routed to another engine, kept in place, or refused in the page.
#include "support/DevServerHarness.h"
#include "support/HostLog.h"
#include "support/PrivateHome.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr char kPassword[] = "Pw-53cd-links";
constexpr double kWaitSeconds = 120;

// A page whose links are blocks at fixed places, so that a click at a point hits one of them.
std::string LinksPage(const std::string& title, const std::string& pages, const std::string& more = std::string())
{
    const auto link = [](int top, const std::string& attributes, const std::string& text) {
        return "<a " + attributes + " style=\"position:fixed;left:0;top:" + std::to_string(top) +
               "px;width:400px;height:80px;display:block;background:#ddd\">" + text + "</a>\n";
    };
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>\n" +
           link(0, "href=\"file://" + pages + "/public/target.html\"", "other engine") +
           link(100, "href=\"#\" onclick=\"window.open('file://" + pages + "/public/popup.html'); return false;\"",
                "other engine, new window") +
           link(200, "href=\"file://" + pages + "/office/own.html\"", "own zone") +
           link(300, "href=\"file://" + pages + "/refused/page.html\"", "refused") + more + "</body></html>\n";
}

// A frame of another engine's zone inside a page: once it has loaded, the page's title says so.
std::string FrameOf(const std::string& url, const std::string& titleOnceLoaded)
{
    return "<iframe src=\"" + url + "\" style=\"position:fixed;left:0;top:400px;width:400px;height:100px\"></iframe>\n"
           "<script>window.addEventListener('message', function () { document.title = '" + titleOnceLoaded +
           "'; });</script>\n";
}

std::string TitledPage(const std::string& title)
{
    return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body>" + title + "</body></html>\n";
}

class EngineLinks : public testing::Test {
protected:
    void SetUp() override
    {
        MakePrivateHome(home);
        for (const char* dir : {"office", "public", "refused"})
            fs::create_directories(pages + "/" + dir);
        WriteFile(pages + "/office/links.html", LinksPage("Links", pages));
        WriteFile(pages + "/office/own.html",
                  LinksPage("Own page", pages, FrameOf("file://" + pages + "/public/inner.html", "Own page and its frame")));
        WriteFile(pages + "/public/target.html", TitledPage("Target"));
        WriteFile(pages + "/public/inner.html", "<!DOCTYPE html><html><body>inner<script>parent.postMessage('loaded', "
                                                "'*');</script></body></html>\n");
        // No title: the window is named after the file.
        WriteFile(pages + "/public/popup.html", "<!DOCTYPE html><html><body>Popup</body></html>\n");
        WriteFile(pages + "/refused/page.html", TitledPage("Refused"));

        const std::string content = home / "content";
        fs::copy(std::string(CORVANE_BUILD_DIR) + "/demo", content, fs::copy_options::recursive);
        WriteFile(content + "/users.json", std::string(R"({"demo": {"password": ")") + kPassword + "\"}}");
        nlohmann::ordered_json document = nlohmann::ordered_json::parse(ReadFile(content + "/config.json"));
        auto& configs = document["configs"];
        configs.erase("legacy");
        for (const char* id : {"office", "public"}) {
            configs[id]["urls"] = nlohmann::json::array();
            configs[id]["zone-allow"] = {"file://" + pages + "/" + id + "/*"};
            configs[id]["zone-deny"] = nlohmann::json::array();
        }
        WriteFile(content + "/config.json", document.dump(2));

        server = std::make_unique<DevServer>(serverDir, std::vector<std::string>{"--content", content});
        ASSERT_TRUE(server->Started()) << server->Output();
        const std::string address = "127.0.0.1:" + std::to_string(server->Port());
        // No user's own browser: a URL of no engine is refused.
        WriteFile(home / "config/Halvorn/Corvane.conf", "[Agent]\nDefaultBrowser=\n[Agent/ServerFingerprint]\n" +
                                                            address + "=" + server->Fingerprint() + "\n");
        env = PrivateHomeEnvironment(home);
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
            env[name] = "\x01";
        agent = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{BuiltProgram("corvane-agent"), "-s", address, "-l", "demo", "-w", kPassword}, env,
            home / "agent.out");
    }

    void TearDown() override
    {
        if (agent && agent->Running())
            (void)agent->Stop(SIGTERM);
    }

    bool AgentLogHas(const std::string& text) const { return ReadFile(agentLog).find(text) != std::string::npos; }

    size_t AgentLogCount(const std::string& text) const
    {
        const std::string log = ReadFile(agentLog);
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    // The engine host's visible windows by title.
    static std::vector<std::pair<std::string, std::string>> HostWindows()
    {
        std::istringstream ids(
            RunProgram({"xdotool", "search", "--onlyvisible", "--classname", "corvane-engine-host"}).output);
        std::vector<std::pair<std::string, std::string>> windows;
        for (std::string id; std::getline(ids, id);) {
            std::string name = RunProgram({"xdotool", "getwindowname", id}).output;
            if (!name.empty() && name.back() == '\n')
                name.pop_back();
            windows.emplace_back(id, name);
        }
        return windows;
    }

    static std::string WindowTitled(const std::string& title)
    {
        for (const auto& [id, name] : HostWindows())
            if (name == title)
                return id;
        return std::string();
    }

    bool WaitForWindow(const std::string& title)
    {
        return WaitFor(title, kWaitSeconds, [&] { return !WindowTitled(title).empty(); });
    }

    // Other windows open over the page at the same place: it is raised first.
    static void Click(const std::string& window, int top)
    {
        RunProgram({"xdotool", "windowraise", window});
        RunProgram({"xdotool", "mousemove", "--sync", "--window", window, "200", std::to_string(top + 40)});
        RunProgram({"xdotool", "click", "1"});
    }

    std::string AskedFor(const std::string& url, const std::string& requester) const
    {
        return "OpenUrl: " + url + " [office, " + requester + ", 0, 0, 1]";
    }

    TempDir home;
    TempDir serverDir;
    const std::string pages = home / "pages";
    std::unique_ptr<DevServer> server;
    std::map<std::string, std::string> env;
    std::unique_ptr<BackgroundProcess> agent;
    const std::string agentLog = home / "data/Corvane/data/agent.log";
    const std::string hostLog = home / "data/Corvane/data/engine-host.log";
};

// Worker windows are titled with their engine's name and the page's title, or the page's file
// name when it has none.
TEST_F(EngineLinks, EveryClickedLinkIsRoutedByTheAgent)
{
    ASSERT_TRUE(WaitFor("browser acknowledgement", kWaitSeconds,
                        [&] { return AgentLogHas("browser acknowledged") || !agent->Running(); }))
        << ReadFile(agentLog);
    const std::string links = "file://" + pages + "/office/links.html";
    ASSERT_EQ(RunProgram({BuiltProgram("corvane-agent"), links}, env).exitCode, 0);
    ASSERT_TRUE(WaitForWindow("Office - Links")) << ReadFile(agentLog) << ReadFile(hostLog);
    const std::string office = WindowTitled("Office - Links");
    // Window 1 shows the browser's home page; the office window is the second.
    // The page the agent sent is not asked about again.
    EXPECT_EQ(AgentLogCount("OpenUrl: " + links), 1u) << ReadFile(agentLog);

    // Another engine's zone: that engine's window opens, the page stays.
    Click(office, 0);
    const std::string target = "file://" + pages + "/public/target.html";
    ASSERT_TRUE(WaitForWindow("Public web - Target")) << ReadFile(agentLog) << ReadFile(hostLog);
    EXPECT_TRUE(AgentLogHas(AskedFor(target, "w2"))) << ReadFile(agentLog);
    EXPECT_EQ(HostLogTopic(hostLog, "OpenWorkerUrl").back()["fields"][0], "public");
    EXPECT_EQ(WindowTitled("Office - Links"), office);

    // window.open to another engine: its window opens, and no blank one is left behind.
    Click(office, 100);
    ASSERT_TRUE(WaitForWindow("Public web - popup.html")) << ReadFile(agentLog) << ReadFile(hostLog);
    EXPECT_TRUE(AgentLogHas(AskedFor("file://" + pages + "/public/popup.html", "w4"))) << ReadFile(agentLog);
    EXPECT_EQ(HostWindows().size(), 4u);

    // Its own zone: the agent says so, and the page follows the link in place. Its frame of
    // another engine's zone loads inside it, never asked about: only the page is routed.
    Click(office, 200);
    const std::string own = "file://" + pages + "/office/own.html";
    ASSERT_TRUE(WaitForWindow("Office - Own page and its frame")) << ReadFile(agentLog) << ReadFile(hostLog);
    EXPECT_EQ(WindowTitled("Office - Own page and its frame"), office);
    EXPECT_EQ(AgentLogCount("/public/inner.html"), 0u) << ReadFile(agentLog);
    EXPECT_EQ(HostWindows().size(), 4u);

    // A URL no engine takes, where the user's own browser may not be used: the page says why.
    Click(office, 300);
    const std::string refused = "file://" + pages + "/refused/page.html";
    const std::string message = "Access to " + refused + " is not allowed in the 'Office' configuration.";
    ASSERT_TRUE(WaitForWindow("Office - " + message)) << ReadFile(agentLog) << ReadFile(hostLog);
    EXPECT_TRUE(AgentLogHas(AskedFor(refused, "w2"))) << ReadFile(agentLog);
    EXPECT_EQ(HostLogTopic(hostLog, "DisplayError").back()["fields"][1], message);

    // Each URL was asked about once: what the agent routed here loaded without coming back.
    EXPECT_EQ(AgentLogCount(AskedFor(own, "w2")), 1u) << ReadFile(agentLog);
    EXPECT_EQ(AgentLogCount("OpenUrl: " + target), 1u) << ReadFile(agentLog);
    EXPECT_EQ(HostWindows().size(), 4u);
}

}  // namespace
