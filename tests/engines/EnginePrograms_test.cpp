// SPDX-License-Identifier: MIT
// Browser and engine programs started for real: the reference engine host as browser and as
// standalone engine, with its command log telling what arrived.
#include "EngineFixture.h"

#include "config/EngineConfig.h"
#include "engines/BrowserInstance.h"
#include "engines/EnginePrograms.h"
#include "platform/child_process.h"
#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "support/TestApp.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <csignal>
#include <filesystem>
#include <thread>

namespace {

// Longest wait, in seconds, for any event-loop condition in these tests.
constexpr double kWaitSeconds = 120;

// Every test starts with the agent's service listening. Load and its variants replace both the
// configuration and the EnginePrograms built on it.
class Programs : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        StartService();
        // Without a server no program can reach the agent, so the test stops here; the captured
        // log tells why.
        ASSERT_TRUE(ipc->HasServer()) << log.Text();
    }

    void TearDown() override
    {
        // Programs still running are killed, and the loop runs until each end has been seen, so no
        // child of one test is still running when the next begins.
        if (programs) {
            programs->KillAll();
            EXPECT_TRUE(RunEventLoopUntil([&] { return programs->RunningCount() == 0; }, kWaitSeconds));
        }
        // programs goes before the configuration it shares and before the base TearDown drops the
        // service it was given a raw pointer to.
        programs.reset();
        configuration.reset();
        EngineFixture::TearDown();
    }

    void Load(const std::string& document)
    {
        configuration = Configuration(document);
        // The service is passed as a raw pointer from ipc, which TearDown resets only after
        // programs.
        programs = std::make_shared<EnginePrograms>(configuration, ipc.get());
        // A 5 ms ping interval keeps the waits for a browser's answer short.
        programs->SetPingInterval(std::chrono::milliseconds(5));
    }

    // A configuration whose browser is the engine host with `args`, and two worker engines.
    void LoadBrowser(const std::vector<std::string>& args = {}, const std::string& browserEnv = "{}")
    {
        // The document is built by concatenation, so HostCommand's array and browserEnv must be
        // valid JSON, or Configuration's check fails. Neither office (a worker) nor old (MSHTML)
        // has a command of its own; the tests show both are served through the browser's log.
        Load(R"({"browser": {"homepage": "about:blank", "command": )" + HostCommand(hostLog, args) +
             R"(, "settings": {"browser/prefs.ini": "[browser]\n"}, "env": )" + browserEnv + R"(},
                 "configs": {"office": {"name": "Office", "env": {"TN_ENGINE_TYPE": "worker", "CV_ZONE": "intra"}},
                             "old": {"name": "Old", "env": {"TN_ENGINE_TYPE": "MSHTML"}}}})");
    }

    // FindConfig's result is dereferenced without a check, so tests name only IDs their document
    // defines.
    EngineConfig& Engine(const char* id) { return *configuration->FindConfig(id, false); }

    // A configuration with the standalone engine "legacy" running `command` (a JSON array) with
    // `env` (a JSON object).
    void LoadStandalone(const std::string& command, const std::string& env = "{}")
    {
        // command and env are spliced in as JSON text, not quoted strings.
        Load(R"({"configs": {"legacy": {"name": "Legacy", "command": )" + command + R"(, "env": )" + env + "}}}");
    }

    // The one instance of a standalone engine.
    BrowserInstance& Standalone() { return *programs->Instances().at(0); }

    bool Logged(long pid, int exitCode) const
    {
        // Matches the agent's log line for a child's end. A signal shows as a negative code:
        // SIGKILL gives -9.
        return log.Contains("Browser process (" + std::to_string(pid) + ") was finished with exit code " +
                            std::to_string(exitCode));
    }

    // The child has been reaped: not even a zombie is left.
    static bool Reaped(long pid) { return !Exists("/proc/" + std::to_string(pid)); }

    // Hands `url` to `engine` and runs the event loop until the outcome is known.
    bool Open(EngineConfig& engine, const wxString& url, const wxString& requester, wxString& error,
              bool noFrameMerging)
    {
        // The callback may run only after the event loop has turned, so the outcome is kept here.
        // The loop then runs until it is set, and a timeout counts as not opened.
        std::optional<bool> outcome;
        programs->OpenUrlWithEngine(engine, {url, requester, noFrameMerging}, [&](bool opened, const wxString& why) {
            outcome = opened;
            error = why;
        });
        EXPECT_TRUE(RunEventLoopUntil([&] { return outcome.has_value(); }, kWaitSeconds));
        return outcome.value_or(false);
    }

    BrowserWait WaitForBrowser(BrowserInstance& browser, wxString& error)
    {
        // Same pattern as Open; if the loop times out before the callback runs, the result is
        // kGaveUp.
        std::optional<BrowserWait> outcome;
        programs->WhenBrowserAnswers(browser, [&](BrowserWait ended, const wxString& why) {
            outcome = ended;
            error = why;
        });
        EXPECT_TRUE(RunEventLoopUntil([&] { return outcome.has_value(); }, kWaitSeconds));
        return outcome.value_or(BrowserWait::kGaveUp);
    }

    int Launches() const
    {
        // rfind at position 0 matches only lines that begin with "Launching cmd ". That gives one
        // per program start, second starts that forward a URL included.
        int count = 0;
        for (const std::string& line : log.Lines())
            count += line.rfind("Launching cmd ", 0) == 0 ? 1 : 0;
        return count;
    }

    // The browser host's command log, inside the temporary directory.
    std::string hostLog = root / "host.log";
    std::shared_ptr<AgentConfiguration> configuration;
    std::shared_ptr<EnginePrograms> programs;
};

TEST_F(Programs, BrowserGetsTheAgentsAddressAndTheDocumentsVariables)
{
    // The agent's own process holds a value that the document overrides, so the test can show the
    // override reaches only the child.
    const ScopedEnvironment agentEnv{{"CV_ALREADY_SET", "agent value"}};
    // The document's TN_AGENT_IPC is replaced by the real service name. $(data) expands to the
    // data directory under the portable program directory.
    LoadBrowser({}, R"({"TN_AGENT_IPC": "forged", "CV_DATA": "$(data)/inbox", "CV_ALREADY_SET": "document value"})");
    BrowserInstance* browser = nullptr;
    bool wasRunning = true;
    wxString error;
    // wasRunning starts true, so the check below shows that the call cleared it.
    ASSERT_TRUE(programs->GetBrowserInstance(browser, wasRunning, error)) << error;
    EXPECT_FALSE(wasRunning);
    EXPECT_EQ(programs->RunningCount(), 1);
    EXPECT_TRUE(configuration->browserInstanceMade);
    EXPECT_EQ(programs->OpenSessionCount(), 0) << "no engine is open in the browser yet";
    ASSERT_TRUE(WaitForTopic(hostLog, "start")) << log.Text();

    // Only the first start entry is read; its env is the environment the host saw.
    const auto env = Topics(hostLog, "start").at(0)["env"];
    EXPECT_EQ(env["TN_AGENT_IPC"], ipc->ServiceName().utf8_string());
    EXPECT_EQ(env["CORVANE_IPC_DIR"], RuntimeDir());
    EXPECT_EQ(env["CV_DATA"], root / "program/data/data/inbox");
    EXPECT_EQ(env["CV_ALREADY_SET"], "document value");
    // The agent keeps its own value and never has TN_AGENT_IPC set, so the document's variables
    // apply to the child alone.
    EXPECT_EQ(wxGetenv("CV_ALREADY_SET"), wxString("agent value"));
    EXPECT_FALSE(wxGetEnv("TN_AGENT_IPC", nullptr));
    EXPECT_TRUE(log.Contains("TN_AGENT_IPC = '" + ipc->ServiceName().utf8_string() + "'")) << log.Text();
    // The settings key browser/prefs.ini is taken relative to the session directory data/browser,
    // giving data/browser/browser/prefs.ini.
    EXPECT_TRUE(Exists(root / "program/data/data/browser/browser/prefs.ini")) << "in the browser's session directory";

    // The browser must answer before any URL is handed to it.
    ASSERT_EQ(WaitForBrowser(*browser, error), BrowserWait::kAnswered) << error;
    ASSERT_TRUE(Open(Engine("office"), "http://a.example/", "req-1", error, false)) << error;
    ASSERT_TRUE(Open(Engine("office"), "http://b.example/", "", error, false)) << error;
    const auto opened = Topics(hostLog, "OpenWorkerUrl");
    ASSERT_EQ(opened.size(), 2u);
    // The engine's name comes along for the browser's window titles; the document's entries
    // are not changed by it.
    EXPECT_EQ(opened[0]["fields"],
              nlohmann::json({"office", "CV_ZONE=intra\x1FTN_ENGINE_NAME=Office\x1FTN_ENGINE_TYPE=worker",
                              "http://a.example/", "req-1"}));
    // The name is added only to what is sent; the engine's env map keeps none.
    EXPECT_EQ(Engine("office").env.count("TN_ENGINE_NAME"), 0u);
    EXPECT_EQ(opened[1]["fields"].size(), 3u) << "no requester, no fourth field";
    // Two URLs, one launch: the second reached the browser that was already running.
    EXPECT_EQ(Launches(), 1);
    EXPECT_EQ(programs->InstanceOf(Engine("office")), browser);
    EXPECT_EQ(programs->OpenSessionCount(), 1);

    wxString unexpected;
    // Once the browser runs, a further empty start is refused with a fixed message.
    EXPECT_FALSE(browser->StartEmpty(unexpected));
    EXPECT_EQ(unexpected, "Unexpected browser start attempt");

    const long pid = browser->Pid();
    // KillAll sends the browser one Kill over the channel. Exit code 0 then shows that it ended by
    // itself rather than by a signal.
    programs->KillAll();
    ASSERT_TRUE(RunEventLoopUntil([&] { return programs->RunningCount() == 0; }, kWaitSeconds));
    EXPECT_EQ(programs->OpenSessionCount(), 0);
    EXPECT_EQ(Topics(hostLog, "Kill").size(), 1u);
    EXPECT_TRUE(Logged(pid, 0)) << log.Text();
    EXPECT_TRUE(Reaped(pid));
}

// The browser's session directory is its own: settings files that bear the names of the
// agent's files in the data directory land beside the browser's other files, for the user
// alone, and "$(session_dir)" names that directory.
TEST_F(Programs, BrowserSettingsNeverReplaceTheAgentsFiles)
{
    const std::string data = root / "program/data/data";
    const std::string session = data + "/browser";
    // The agent's own files in the data directory, whose names the browser's settings reuse.
    WriteFile(data + "/config.json", "the agent's backup");
    WriteFile(data + "/cache.json", "the agent's cache state");
    // A file left from an earlier start, so the session directory already exists.
    WriteFile(session + "/left.txt", "from an earlier start");
    // The directory is loosened to 0755 so that the check below shows the launch tightens it to
    // 0700.
    ASSERT_EQ(chmod(session.c_str(), 0755), 0);
    Load(R"({"browser": {"homepage": "about:blank", "command": )" + HostCommand(hostLog) +
         R"json(, "settings": {"config.json": "the browser's", "cache.json": "the browser's", "userSettings.ini": "x"},
                          "env": {"CV_SESSION": "$(session_dir)"}},
             "configs": {"office": {"name": "Office", "env": {"TN_ENGINE_TYPE": "worker"}}}})json");
    BrowserInstance* browser = nullptr;
    bool wasRunning = true;
    wxString error;
    ASSERT_TRUE(programs->GetBrowserInstance(browser, wasRunning, error)) << error;
    ASSERT_TRUE(WaitForTopic(hostLog, "start")) << log.Text();

    EXPECT_EQ(ReadFile(data + "/config.json"), "the agent's backup");
    EXPECT_EQ(ReadFile(data + "/cache.json"), "the agent's cache state");
    // A settings file with no counterpart in the data directory is not written there either.
    EXPECT_FALSE(Exists(data + "/userSettings.ini"));
    // The session directory is private to the user (0700), and the settings written into it are
    // 0600.
    const struct {
        std::string path;
        mode_t mode;
    } expected[] = {{session, 0700}, {session + "/config.json", 0600}, {session + "/cache.json", 0600}};
    for (const auto& e : expected) {
        struct stat info {};
        ASSERT_EQ(stat(e.path.c_str(), &info), 0) << e.path;
        EXPECT_EQ(info.st_mode & 0777, e.mode) << e.path;
    }
    EXPECT_EQ(ReadFile(session + "/config.json"), "the browser's");
    // $(session_dir) expands to the session directory, data/browser.
    EXPECT_EQ(Topics(hostLog, "start").at(0)["env"]["CV_SESSION"], session);
}

// An engine with a command of its own and no worker type runs as its own program beside the
// browser, even when it is opened first; the browser's commands still reach the browser.
TEST_F(Programs, EngineWithItsOwnCommandRunsBesideTheBrowser)
{
    const std::string ownLog = root / "own.log";
    Load(R"({"browser": {"command": )" + HostCommand(hostLog) + R"(},
             "configs": {"own": {"name": "Own", "command": )" + HostCommand(ownLog, {"--role", "engine", "--key", "own"}) + R"(},
                         "office": {"name": "Office", "env": {"TN_ENGINE_TYPE": "worker"}}}})");
    wxString error;
    // The own engine is opened before the browser has ever started.
    ASSERT_TRUE(Open(Engine("own"), "http://own.example/", "", error, false)) << error;
    ASSERT_TRUE(WaitForTopic(ownLog, "start")) << log.Text();
    // The first URL arrives as the last argument of the start.
    EXPECT_EQ(Topics(ownLog, "start").at(0)["argv"].back(), "http://own.example/");
    ASSERT_TRUE(Open(Engine("own"), "http://own.example/2", "", error, false)) << error;
    ASSERT_TRUE(WaitForTopic(ownLog, "OpenUrl")) << "a program that listens gets further URLs over the channel";

    ASSERT_TRUE(Open(Engine("office"), "http://office.example/", "", error, false)) << error;
    ASSERT_TRUE(WaitForTopic(hostLog, "OpenWorkerUrl")) << log.Text();
    EXPECT_NE(programs->InstanceOf(Engine("office")), programs->InstanceOf(Engine("own")));
    // A message sent to the browser is logged by the browser's host and not by the own engine.
    ASSERT_TRUE(programs->SendToBrowser("DisplayError", "w1\x1Eshown by the browser"));
    EXPECT_TRUE(WaitForTopic(hostLog, "DisplayError"));
    EXPECT_TRUE(Topics(ownLog, "DisplayError").empty());
    // Two launches: the own engine and the browser.
    EXPECT_EQ(Launches(), 2);
}

TEST_F(Programs, StandaloneEngineGetsEachArgumentWhole)
{
    // The URL contains a double quote, backslashes and a space, each of which could split or
    // mangle an argument.
    const std::string url = R"(http://h.example/a"b\c d\"e)";
    Load(R"({"configs": {"legacy": {"name": "Legacy", "command": )" + HostCommand(hostLog, {"--key", "legacy"}) +
         R"(, "settings_base64": {"legacy/notice.txt": "aGVsbG8="}}}})");
    wxString error;
    ASSERT_TRUE(Open(Engine("legacy"), wxString::FromUTF8(url), "", error, false)) << error;
    ASSERT_TRUE(WaitForTopic(hostLog, "start"));
    const auto argv = Topics(hostLog, "start").at(0)["argv"];
    EXPECT_EQ(argv.back(), url);
    // The four option words plus the URL make five entries, so the URL reached the host as one
    // argument.
    EXPECT_EQ(argv.size(), 5u);
    // The agent's log quotes every argument of the command in the form written out here.
    EXPECT_TRUE(log.Contains("Cmd: \"" + BuiltProgram("corvane-engine-host") + "\" \"--log\" \"" + hostLog +
                             R"(" "--key" "legacy" "http://h.example/a\"b\c d\\"e")"))
        << log.Text();
    // settings_base64 entries are written decoded, below the engine's directory exec/legacy.
    EXPECT_EQ(ReadFile(root / "program/data/exec/legacy/legacy/notice.txt"), "hello");
    EXPECT_TRUE(Engine("legacy").settingsWritten);

    // Running now: the next URL goes to the program, which is not started again.
    ASSERT_TRUE(RunEventLoopUntil([&] { return programs->Instances().at(0)->SendIpcCommand("Ping", ""); }, kWaitSeconds));
    ASSERT_TRUE(Open(Engine("legacy"), "http://h.example/2", "", error, false)) << error;
    // The second URL arrives as an OpenUrl command, not as a new start.
    EXPECT_EQ(Topics(hostLog, "OpenUrl").at(0)["data"], "http://h.example/2");
    EXPECT_EQ(Launches(), 1);
}

// A program that does not speak the channel (a real browser) gets the next URL through a second
// start of its command, which forwards it to the running one and ends; one that ends with a
// failure lost the URL, and says so. The settings it runs on are written before the first start
// only.
TEST_F(Programs, ProgramWithoutTheChannelGetsTheNextUrlThroughASecondStart)
{
    const std::string record = root / "opened";
    const std::string lock = root / "running";
    // The first start creates the lock, records its URL and sleeps 5 s. Later starts find the
    // lock, exit 3 for a URL containing "refused", and otherwise record "forwarded <url>" and exit
    // 0.
    const std::string script = "if [ -e '" + lock + "' ]; then case \"$1\" in *refused*) exit 3;; esac; "
                               "echo \"forwarded $1\" >> '" + record + "'; exit 0; fi; "
                               "touch '" + lock + "'; echo \"$1\" >> '" + record + "'; sleep 5";
    // "sh" fills $0, so the URL passed after the command becomes $1.
    const nlohmann::json command = {"/bin/sh", "-c", script, "sh"};
    Load(R"({"configs": {"web": {"name": "Web", "command": )" + command.dump() +
         R"(, "settings": {"profile/prefs.js": "written by the agent"}}}})");
    const std::string prefs = root / "program/data/exec/web/profile/prefs.js";
    wxString error;
    ASSERT_TRUE(Open(Engine("web"), "http://a.example/1", "", error, false)) << error;
    EXPECT_EQ(ReadFile(prefs), "written by the agent");
    // The running program changes its settings; the end of the test shows the agent leaves the
    // change in place.
    WriteFile(prefs, "changed by the running program");
    // Wait until the first start has recorded its URL, so the lock exists before the second start.
    ASSERT_TRUE(RunEventLoopUntil([&] { return !ReadFile(record).empty(); }, kWaitSeconds));

    ASSERT_TRUE(Open(Engine("web"), "http://a.example/2", "", error, false)) << error;
    EXPECT_FALSE(Open(Engine("web"), "http://a.example/refused", "", error, false));
    EXPECT_EQ(error, "Web did not take http://a.example/refused: its second start ended with exit code 3.");
    // One first start and two second starts.
    EXPECT_EQ(Launches(), 3);
    EXPECT_EQ(ReadFile(prefs), "changed by the running program") << "never rewritten under a running program";
    EXPECT_EQ(ReadFile(record), "http://a.example/1\nforwarded http://a.example/2\n");
}

// Quitting ends a program that ignores SIGTERM and does not speak the channel, and the child it
// started (which ignores SIGTERM too): nothing is left running.
TEST_F(Programs, KillAllLeavesNothingAProgramStartedRunning)
{
    const std::string childPid = root / "child.pid";
    // The shell ignores TERM, starts a background sleep, writes its PID and waits, so only SIGKILL
    // can end it.
    const nlohmann::json command = {"/bin/sh", "-c",
                                    "trap '' TERM; sleep 300 & echo $! > '" + childPid + "'; wait", "sh"};
    Load(R"({"configs": {"stubborn": {"name": "Stubborn", "command": )" + command.dump() + "}}}");
    wxString error;
    // No URL is needed; the program only has to start.
    ASSERT_TRUE(Open(Engine("stubborn"), "", "", error, false)) << error;
    ASSERT_TRUE(RunEventLoopUntil([&] { return !ReadFile(childPid).empty(); }, kWaitSeconds));
    const long child = std::stol(ReadFile(childPid));
    const long leader = programs->Instances().at(0)->Pid();

    programs->KillAll();
    // The child's new parent reaps it, or leaves at most a zombie.
    const auto ended = [](long pid) {
        // In /proc/<pid>/stat the state follows the command name in parentheses, so ") Z " marks a
        // zombie.
        return !Exists("/proc/" + std::to_string(pid)) ||
               ReadFile("/proc/" + std::to_string(pid) + "/stat").find(") Z ") != std::string::npos;
    };
    ASSERT_TRUE(RunEventLoopUntil([&] { return ended(child) && programs->RunningCount() == 0; }, kWaitSeconds));
    // Exit code -9 shows the leader was ended by SIGKILL.
    EXPECT_TRUE(Logged(leader, -9)) << log.Text();
}

// A program that keeps its profile in the engine's own directory names it with "$(session_dir)",
// in its command, its environment and the settings files the document lists for substitution.
TEST_F(Programs, StandaloneEngineGetsItsSessionDirectory)
{
    // The |unix_sep form is used in the environment, while the command and the settings use the
    // plain form.
    Load(R"({"configs": {"legacy": {"name": "Legacy", "command": )" +
         HostCommand(hostLog, {"--key", "legacy", "--name", "$(session_dir)/profile"}) +
         R"json(, "env": {"CV_PROFILE": "$(session_dir|unix_sep)/profile"},
             "settings": {"profile/user.js": "dir=$(session_dir)", "profile/plain.txt": "$(session_dir)"},
             "file-substitution-list": ["profile/user.js"]}}})json");
    wxString error;
    ASSERT_TRUE(Open(Engine("legacy"), "http://h.example/", "", error, false)) << error;
    ASSERT_TRUE(WaitForTopic(hostLog, "start"));
    const std::string sessionDir = root / "program/data/exec/legacy";
    const auto start = Topics(hostLog, "start").at(0);
    // Index 5 is the value after "--name", following --log, its path, --key and legacy.
    EXPECT_EQ(start["argv"].at(5), sessionDir + "/profile");
    EXPECT_EQ(start["env"]["CV_PROFILE"], sessionDir + "/profile");
    EXPECT_EQ(ReadFile(sessionDir + "/profile/user.js"), "dir=" + sessionDir);
    // Files not on the substitution list keep the placeholder as written.
    EXPECT_EQ(ReadFile(sessionDir + "/profile/plain.txt"), "$(session_dir)") << "not listed for substitution";
}

// Whatever a standalone engine starts in turn (a browser's native messaging host) learns from
// the environment which engine it belongs to, not from the agent's own environment.
TEST_F(Programs, StandaloneEngineIsToldWhichEngineItIs)
{
    // The agent's own environment carries values that must not reach the engine.
    const ScopedEnvironment agentEnv{{"TN_ENGINE_ID", "inherited"}, {"TN_ENGINE_NAME", "inherited"}};
    const struct {
        const char* name;
        std::string env;
        std::string engineId;
        std::string engineName;
    } cases[] = {
        {"the configuration ID and name", "{}", "legacy", "Legacy"},
        {"the document's values", R"({"TN_ENGINE_ID": "named", "TN_ENGINE_NAME": "Titled"})", "named", "Titled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string caseLog = root / (std::string(c.name) + ".log");
        // Each pass builds a new EnginePrograms; the one from the pass before was killed at the
        // end of its loop.
        LoadStandalone(HostCommand(caseLog), c.env);
        wxString error;
        ASSERT_TRUE(Open(Engine("legacy"), "http://a.example/", "", error, false)) << error;
        ASSERT_TRUE(WaitForTopic(caseLog, "start"));
        EXPECT_EQ(Topics(caseLog, "start").at(0)["env"]["TN_ENGINE_ID"], c.engineId);
        EXPECT_EQ(Topics(caseLog, "start").at(0)["env"]["TN_ENGINE_NAME"], c.engineName);
        // Kill and wait so the next pass starts with nothing running.
        programs->KillAll();
        ASSERT_TRUE(RunEventLoopUntil([&] { return programs->RunningCount() == 0; }, kWaitSeconds));
    }
}

TEST_F(Programs, VariableThatCannotBeSetStopsTheLaunch)
{
    // A name containing '=' cannot be set as an environment variable.
    LoadBrowser({}, R"({"CV_GOOD": "1", "CV_BAD=NAME": "2"})");
    BrowserInstance* browser = nullptr;
    // wasRunning starts false here, and browser is dereferenced below, so the call sets it even
    // when it fails.
    bool wasRunning = false;
    wxString error;
    EXPECT_FALSE(programs->GetBrowserInstance(browser, wasRunning, error));
    EXPECT_EQ(error, "Unable to set CV_BAD=NAME environment variable");
    // Variables before the bad one were set and logged; the launch stops at the bad one.
    EXPECT_TRUE(log.Contains("CV_GOOD = '1'")) << log.Text();
    EXPECT_EQ(Launches(), 0);
    EXPECT_FALSE(browser->IsRunning());
}

TEST_F(Programs, BrowserThatNeverAnswersIsGivenUpOn)
{
    // --ready-after with a huge value keeps the host from ever answering.
    LoadBrowser({"--ready-after", "100000000"});
    wxString error;
    EXPECT_FALSE(Open(Engine("office"), "http://a.example/", "", error, false));
    const wxString gaveUp = "Could not communicate with browser. Did it fail to start?\n\ncorvane-engine-host runs "
                            "but never answered the agent.";
    EXPECT_TRUE(error.StartsWith(gaveUp)) << error;
    const auto pings = [&] {
        const auto lines = log.Lines();
        // Only exact lines count, one per ping the agent sent.
        return std::count(lines.begin(), lines.end(), "KwBrowserInstance::SendIpcCommand Ping ");
    };
    // Every attempt, or as many as the longest wait left room for on a busy machine.
    const auto pinged = pings();
    EXPECT_GT(pinged, 0);
    // The number of attempts caps the pings; a slow machine may leave room for fewer.
    EXPECT_LE(pinged, BrowserWaiter::kPingAttempts);
    EXPECT_FALSE(Topics(hostLog, "Ping").empty());
    EXPECT_TRUE(Topics(hostLog, "OpenWorkerUrl").empty());
    EXPECT_EQ(programs->RunningCount(), 1) << "a browser that does not answer still runs";

    // The same program is not waited for again: the next URL fails at once with the same message.
    error.clear();
    // The second Open fails without a new wait, which the unchanged ping count shows.
    EXPECT_FALSE(Open(Engine("office"), "http://a.example/2", "", error, false));
    EXPECT_TRUE(error.StartsWith(gaveUp)) << error;
    EXPECT_EQ(pings(), pinged);
}

TEST_F(Programs, FreshBrowserThatDiesIsNotStartedAgain)
{
    // The host rejects an unknown option and exits before it can be reached.
    LoadBrowser({"--no-such-option"});
    wxString error;
    EXPECT_FALSE(Open(Engine("office"), "http://a.example/", "", error, false));
    EXPECT_EQ(error, "The browser ended before it could be reached.");
    // A browser that died before its first answer is not launched again.
    EXPECT_EQ(Launches(), 1);
    EXPECT_EQ(programs->RunningCount(), 0);
}

TEST_F(Programs, RunningBrowserThatDiedIsStartedOnceMore)
{
    LoadBrowser();
    wxString error;
    ASSERT_TRUE(Open(Engine("office"), "http://a.example/", "", error, false)) << error;
    const long pid = programs->Instances().at(0)->Pid();
    // The browser is killed behind the agent's back, outside the event loop.
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
    // No event loop runs meanwhile: the agent has not been told of the end yet.
    while (!ChildHasEnded(pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The instance still counts itself as running, because no end has been processed.
    ASSERT_TRUE(programs->Instances().at(0)->IsRunning());

    // Open finds the browser gone and starts a new one, which then receives the URL.
    ASSERT_TRUE(Open(Engine("office"), "http://b.example/", "", error, false)) << error;
    EXPECT_EQ(Launches(), 2);
    EXPECT_EQ(Topics(hostLog, "start").size(), 2u);
    const auto opened = Topics(hostLog, "OpenWorkerUrl");
    ASSERT_EQ(opened.size(), 2u);
    // Field 2 of the worker command is the URL.
    EXPECT_EQ(opened[1]["fields"][2], "http://b.example/");
    EXPECT_NE(programs->Instances().at(0)->Pid(), pid);
    EXPECT_EQ(programs->RunningCount(), 1);
    // The program given up on is still reaped, and its end logged.
    ASSERT_TRUE(RunEventLoopUntil([&] { return Reaped(pid); }, kWaitSeconds));
    EXPECT_TRUE(Logged(pid, -SIGKILL)) << log.Text();
}

TEST_F(Programs, ProgramThatCannotBeExecutedIsAFailedLaunch)
{
    const std::string plainFile = root / "plain-file";
    WriteFile(plainFile, "not a program\n");
    const struct {
        const char* name;
        std::string program;
        const char* reason;
    } cases[] = {
        {"missing", "/nonexistent", "No such file or directory"},
        {"name not on the PATH", "corvane-no-such-engine", "No such file or directory"},
        {"not executable", plainFile, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The command is an array holding only the program.
        LoadStandalone(nlohmann::json::array({c.program}).dump());
        wxString error;
        EXPECT_FALSE(Open(Engine("legacy"), "http://a.example/", "", error, false));
        // The caller gets a generic error; the reason appears only in the log.
        EXPECT_EQ(error, "Unable to start new browser process");
        EXPECT_TRUE(log.Contains("Cannot execute " + c.program + ": " + c.reason)) << log.Text();
        EXPECT_FALSE(Standalone().IsRunning());
        EXPECT_EQ(programs->RunningCount(), 0);
        // A failed launch leaves neither variable set in the agent's environment.
        EXPECT_FALSE(wxGetEnv("TN_AGENT_IPC", nullptr));
        EXPECT_FALSE(wxGetEnv("CORVANE_IPC_DIR", nullptr));
    }
}

TEST_F(Programs, ProgramNameIsLookedUpInTheEnginesOwnPath)
{
    std::filesystem::create_directories(root / "engine-bin");
    // The host is reachable only under this name and only through the engine's own PATH.
    std::filesystem::create_symlink(BuiltProgram("corvane-engine-host"), root / "engine-bin/legacy-engine");
    // PATH is set in the engine's env alone, so the lookup must use it and not the agent's PATH.
    LoadStandalone(nlohmann::json::array({"legacy-engine", "--log", hostLog, "--key", "legacy"}).dump(),
                   nlohmann::json({{"PATH", root / "engine-bin"}}).dump());
    wxString error;
    ASSERT_TRUE(Open(Engine("legacy"), "http://a.example/", "", error, false)) << error;
    ASSERT_TRUE(WaitForTopic(hostLog, "start")) << log.Text();
}

TEST_F(Programs, EndOfAProgramIsReportedWithItsExitCode)
{
    const struct {
        const char* name;
        std::vector<std::string> args;
        int signal;  // sent once the program runs; 0: none
        int exitCode;
    } cases[] = {
        {"exits with an error", {"--no-such-option"}, 0, 2},
        {"killed", {}, SIGKILL, -SIGKILL},
        {"terminated", {}, SIGTERM, -SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string caseLog = root / (std::string(c.name) + ".log");
        LoadStandalone(HostCommand(caseLog, c.args));
        wxString error;
        ASSERT_TRUE(Open(Engine("legacy"), "http://a.example/", "", error, false)) << error;
        const long pid = Standalone().Pid();
        if (c.signal != 0) {
            // Wait for the start entry so the signal hits the running host rather than a process
            // still starting.
            ASSERT_TRUE(WaitForTopic(caseLog, "start"));
            ASSERT_EQ(kill(static_cast<pid_t>(pid), c.signal), 0);
        }
        // The instance notices the end through the event loop.
        ASSERT_TRUE(RunEventLoopUntil([&] { return !Standalone().IsRunning(); }, kWaitSeconds));
        EXPECT_TRUE(Logged(pid, c.exitCode)) << log.Text();
        EXPECT_TRUE(Reaped(pid));
    }
}

TEST_F(Programs, ProgramThatOutlivesItsInstanceIsStillReaped)
{
    LoadStandalone(HostCommand(hostLog));
    wxString error;
    ASSERT_TRUE(Open(Engine("legacy"), "http://a.example/", "", error, false)) << error;
    ASSERT_TRUE(WaitForTopic(hostLog, "start"));
    const long pid = Standalone().Pid();
    // The instance is destroyed while its program still runs.
    programs.reset();

    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
    // The end is still seen and logged after the instance is gone.
    ASSERT_TRUE(RunEventLoopUntil([&] { return Reaped(pid); }, kWaitSeconds));
    EXPECT_TRUE(Logged(pid, -SIGKILL)) << log.Text();
}

TEST_F(Programs, NoFrameMergingMarksMshtmlEnginesForGood)
{
    LoadBrowser();
    wxString error;
    // A worker engine gets no extra variables even with noFrameMerging set, as the check below
    // shows.
    ASSERT_TRUE(Open(Engine("office"), "http://a.example/", "", error, true)) << error;
    ASSERT_TRUE(Open(Engine("old"), "http://b.example/", "", error, true)) << error;
    ASSERT_TRUE(Open(Engine("old"), "http://c.example/", "", error, false)) << error;
    const auto opened = Topics(hostLog, "OpenWorkerUrl");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0]["fields"][1], "CV_ZONE=intra\x1FTN_ENGINE_NAME=Office\x1FTN_ENGINE_TYPE=worker");
    // An MSHTML engine opened with noFrameMerging gets three more variables, sorted in with the
    // others.
    const std::string marked = "CV_MSHTML_PRIVATE_COOKIES=1\x1F" "CV_OPENURL_NEWWIN=1\x1F" "CV_OPENURL_NEWWORKER=1\x1F"
                               "TN_ENGINE_NAME=Old\x1FTN_ENGINE_TYPE=MSHTML";
    EXPECT_EQ(opened[1]["fields"][1], marked);
    // The third open passes false, yet the variables stay: the mark holds for the rest of the
    // engine's life.
    EXPECT_EQ(opened[2]["fields"][1], marked);
}

}  // namespace
