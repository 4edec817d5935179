// SPDX-License-Identifier: MIT
// Every kind of URL through the real agent: it fetches the demo configuration from the
// development server and starts the reference engine host as its browser; further starts of the
// agent hand it URLs, which reach the browser's workers, the user's own browser or a refusal.
#include "support/AgentWindows.h"
#include "support/WindowCapture.h"
#include "support/PrivateHome.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/DevServerHarness.h"
#include "support/HostLog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

constexpr char kPassword[] = "Pw-91ab-routing";
constexpr double kWaitSeconds = 120;

// The first command of `topic` in the engine host's log, or null.
nlohmann::json Command(const std::string& path, const std::string& topic)
{
    const auto commands = HostLogTopic(path, topic);
    return commands.empty() ? nullptr : commands.front();
}

class UrlRouting : public testing::Test {
protected:
    // The demo content without its catch-all engine, so that some URLs belong to no engine; the
    // `browserArgs` go to the browser.
    void StartAgent(const std::vector<std::string>& browserArgs, bool configuredBrowser = true)
    {
        MakePrivateHome(home);
        const std::string content = home / "content";
        fs::copy(std::string(CORVANE_BUILD_DIR) + "/demo", content, fs::copy_options::recursive);
        WriteFile(content + "/users.json", std::string(R"({"demo": {"password": ")") + kPassword + "\"}}");
        nlohmann::ordered_json document = nlohmann::ordered_json::parse(ReadFile(content + "/config.json"));
        auto& browserCommand = document["browser"]["command"];
        browserCommand.erase(std::find(browserCommand.begin(), browserCommand.end(), "--window"));
        for (const std::string& arg : browserArgs)
            browserCommand.push_back(arg);
        document["configs"].erase("public");
        WriteFile(content + "/config.json", document.dump(2));

        const std::string recorder = home / "recorder";
        WriteFile(recorder, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + externalRecord +
                                ".part\nmv " + externalRecord + ".part " + externalRecord + "\n");
        ASSERT_EQ(chmod(recorder.c_str(), 0700), 0);

        server = std::make_unique<DevServer>(serverDir, std::vector<std::string>{"--content", content});
        ASSERT_TRUE(server->Started()) << server->Output();
        const std::string address = "127.0.0.1:" + std::to_string(server->Port());
        const std::string browserSetting =
            configuredBrowser ? "[Agent]\nDefaultBrowser='" + recorder + "' --from-agent\n" : std::string();
        WriteFile(home / "config/Halvorn/Corvane.conf", browserSetting + "[Agent/ServerFingerprint]\n" + address + "=" +
                                                            server->Fingerprint() + "\n");
        env = DesktopEnvironment();
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
            env[name] = "\x01";
        agent = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{BuiltProgram("corvane-agent"), "-s", address, "-l", "demo", "-w", kPassword}, env,
            home / "agent.out");
    }

    // The test's own desktop: its XDG directories, no desktop environment for xdg-utils to hand
    // the work to, and the built agent first in PATH, as an installed one would be.
    std::map<std::string, std::string> DesktopEnvironment() const
    {
        auto desktop = PrivateHomeEnvironment(home);
        desktop["XDG_DATA_DIRS"] = home / "system";
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "BROWSER"})
            desktop[name] = "\x01";
        const char* path = std::getenv("PATH");
        desktop["PATH"] = fs::path(BuiltProgram("corvane-agent")).parent_path().string() + ":" + (path ? path : "");
        return desktop;
    }

    void TearDown() override
    {
        if (agent && agent->Running())
            (void)agent->Stop(SIGTERM);
    }

    // A second start of the agent hands its command line to the first one.
    void Forward(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{BuiltProgram("corvane-agent")};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult run = RunProgram(argv, env);
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }

    bool AgentLogHas(const std::string& text) const
    {
        return ReadFile(agentLog).find(text) != std::string::npos;
    }

    // The agent's socket, as its log names it.
    std::string AgentSocket() const
    {
        const std::string text = ReadFile(agentLog);
        const size_t line = text.find("IPC Server: ");
        if (line == std::string::npos)
            return std::string();
        const size_t end = text.find('\n', line);
        const std::string serverLine = text.substr(line, end - line);
        return serverLine.substr(serverLine.rfind(' ') + 1);
    }

    TempDir home;
    TempDir serverDir;
    std::unique_ptr<DevServer> server;
    std::map<std::string, std::string> env;
    std::unique_ptr<BackgroundProcess> agent;
    const std::string agentLog = home / "data/Corvane/data/agent.log";
    const std::string hostLog = home / "data/Corvane/data/engine-host.log";
    const std::string externalRecord = home / "external-arguments";
};

TEST_F(UrlRouting, EveryUrlEndsWhereTheConfigurationSays)
{
    StartAgent({});
    ASSERT_TRUE(WaitFor("browser acknowledgement", kWaitSeconds,
                        [&] { return AgentLogHas("browser acknowledged") || !agent->Running(); }))
        << ReadFile(agentLog);

    Forward({"https://intranet.example.com/news"});
    ASSERT_TRUE(WaitFor("worker URL", kWaitSeconds, [&] { return !Command(hostLog, "OpenWorkerUrl").is_null(); }))
        << ReadFile(agentLog);
    const std::string payload = Command(hostLog, "OpenWorkerUrl")["data"];
    EXPECT_NE(payload.find("https://intranet.example.com/news"), std::string::npos) << payload;
    EXPECT_NE(payload.find("DEMO_ENGINE"), std::string::npos) << payload;

    // The legacy engine's package is not installed yet: an open run fetches it, then the URL goes
    // to that engine, which has a command of its own and no worker type, so it runs as its own
    // program beside the browser.
    Forward({"https://legacy.example.com/orders"});
    ASSERT_TRUE(WaitFor("legacy engine", kWaitSeconds, [&] {
        return AgentLogHas("--role\" \"engine\" \"--window\" \"--name\" \"Supplier portal\" \"https://legacy.example.com/orders\"");
    })) << ReadFile(agentLog);
    EXPECT_EQ(ReadFile(hostLog).find("DEMO_ENGINE=legacy"), std::string::npos) << "not a worker of the browser";
    // The legacy engine's program listens under its own name: the browser still takes URLs.
    const auto legacyListens = [&] {
        const fs::path directory = fs::path(AgentSocket()).parent_path();
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(directory, error)) {
            if (entry.path().filename().string().ends_with("-legacy"))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitFor("legacy engine listening", kWaitSeconds, legacyListens)) << ReadFile(agentLog);
    Forward({"https://intranet.example.com/after-legacy"});
    ASSERT_TRUE(WaitFor("browser after legacy", kWaitSeconds, [&] {
        return ReadFile(hostLog).find("https://intranet.example.com/after-legacy") != std::string::npos;
    })) << ReadFile(agentLog);
    EXPECT_TRUE(AgentLogHas("OpenUrl: https://legacy.example.com/orders [, , 1, 0, 0]"));
    EXPECT_TRUE(Exists(home / "data/Corvane/packages/demo-legacy/digest.txt"));

    const std::string hostile = "https://www.example.org/a b\"c $(touch " + (home / "pwned") + ") `id`";
    Forward({hostile});
    ASSERT_TRUE(WaitFor("external browser", kWaitSeconds, [&] { return Exists(externalRecord); })) << ReadFile(agentLog);
    EXPECT_EQ(ReadFile(externalRecord), "--from-agent\n" + hostile + "\n");
    EXPECT_FALSE(Exists(home / "pwned"));

    // A refusal is answered at once: the forwarding start fails and says why, and the agent
    // shows the refusal afterwards.
    const ProcessResult refused =
        RunProgram({BuiltProgram("corvane-agent"), "-o", "legacy", "https://intranet.example.com/news"}, env);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.output.find("corvane-agent: the request was not handed over: the running agent refused the "
                                  "request"),
              std::string::npos)
        << refused.output;
    const std::string refusal = "message box 'Corvane Error': Access to https://intranet.example.com/news is not "
                                "allowed in the 'Supplier portal' configuration.";
    ASSERT_TRUE(WaitFor("refusal", kWaitSeconds, [&] { return AgentLogHas(refusal); })) << ReadFile(agentLog);
    EXPECT_TRUE(WaitFor("error box", kWaitSeconds, [&] { return !VisibleDialogs(agent->Pid()).empty(); }));
}

TEST_F(UrlRouting, ABrowserThatNeverAcknowledgesGetsTheHomePage)
{
    StartAgent({"--no-ack"});
    ASSERT_TRUE(WaitFor("acknowledgement time-out", kWaitSeconds, [&] {
        return AgentLogHas("ACK message not received in time. Opening default home url") || !agent->Running();
    })) << ReadFile(agentLog);
    ASSERT_TRUE(WaitFor("home page", kWaitSeconds, [&] { return !Command(hostLog, "OpenWorkerUrl").is_null(); }))
        << ReadFile(agentLog);
    EXPECT_NE(std::string(Command(hostLog, "OpenWorkerUrl")["data"]).find("https://intranet.example.com/"),
              std::string::npos);
}

// The menu's "Open URL..." (here the agent window's button, as on a desktop without a
// notification area) follows the rule of a second start: a URL no engine takes, typed without a
// scheme, reaches the user's own browser through the DefaultBrowser command.
TEST_F(UrlRouting, OpenUrlFromTheMenuGoesWhereASecondStartWould)
{
    StartAgent({});
    ASSERT_TRUE(WaitFor("browser acknowledgement", kWaitSeconds,
                        [&] { return AgentLogHas("browser acknowledged") || !agent->Running(); }))
        << ReadFile(agentLog);
    std::string window;
    ASSERT_TRUE(WaitFor("agent window", kWaitSeconds, [&] {
        window = VisibleAgentWindow(agent->Pid());
        return !window.empty();
    })) << ReadFile(agentLog);
    ASSERT_TRUE(IsDrawn(window));
    // No button has the keyboard focus yet: the first Tab gives it to the first button (Open
    // homepage), the second to Open URL.
    RunProgram({"xdotool", "windowfocus", "--sync", window, "key", "Tab", "Tab", "space"});
    std::string dialog;
    ASSERT_TRUE(WaitFor("Open URL dialog", kWaitSeconds, [&] {
        dialog = TitledDialog(agent->Pid(), "Open URL");
        return !dialog.empty();
    })) << ReadFile(agentLog);
    ASSERT_TRUE(IsDrawn(dialog));
    RunProgram({"xdotool", "windowfocus", "--sync", dialog, "type", "--delay", "20", "www.debian.org/"});
    EXPECT_TRUE(SavesWindowPicture(dialog, "open-url-typed"));
    RunProgram({"xdotool", "windowfocus", "--sync", dialog, "key", "Return"});
    ASSERT_TRUE(WaitFor("external browser", kWaitSeconds, [&] { return Exists(externalRecord); })) << ReadFile(agentLog);
    EXPECT_EQ(ReadFile(externalRecord), "--from-agent\nhttp://www.debian.org/\n");
    EXPECT_FALSE(AgentLogHas("is not allowed")) << ReadFile(agentLog);
}

// The agent registered as the desktop's link handler: xdg-open of a routed URL reaches the
// engine host, an unrouted one the browser the agent replaced, even while no agent runs.
TEST_F(UrlRouting, LinksClickedOnTheDesktopGoThroughTheAgent)
{
    MakePrivateHome(home);
    env = DesktopEnvironment();
    fs::create_directories(home / "data/applications");
    fs::create_directories(home / "system");
    const std::string former = home / "former-browser";
    const std::string formerRecord = home / "former-opened";
    WriteFile(former, "#!/bin/sh\necho \"$1\" >> '" + formerRecord + "'\n");
    fs::permissions(former, fs::perms::owner_all);
    WriteFile(home / "data/applications/former.desktop",
              "[Desktop Entry]\nType=Application\nName=Former\nExec=" + former +
                  " %u\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    fs::copy_file(std::string(CORVANE_BUILD_DIR) + "/share/applications/corvane-agent-url.desktop",
                  home / "data/applications/corvane-agent-url.desktop");
    for (const char* scheme : {"x-scheme-handler/http", "x-scheme-handler/https"})
        ASSERT_EQ(RunProgram({"xdg-mime", "default", "former.desktop", scheme}, env).exitCode, 0);

    const ProcessResult registered = RunProgram({BuiltProgram("corvane-agent"), "--register-url-handler"}, env);
    ASSERT_EQ(registered.exitCode, 0) << registered.output;
    EXPECT_EQ(RunProgram({"xdg-mime", "query", "default", "x-scheme-handler/http"}, env).output,
              "corvane-agent-url.desktop\n");

    // No agent runs: the link still reaches the former browser.
    ASSERT_EQ(RunProgram({"xdg-open", "http://idle.example.org/"}, env).exitCode, 0);
    ASSERT_TRUE(WaitFor("former browser", kWaitSeconds, [&] { return Exists(formerRecord); }));
    EXPECT_EQ(ReadFile(formerRecord), "http://idle.example.org/\n");

    StartAgent({}, false);
    ASSERT_TRUE(WaitFor("browser acknowledgement", kWaitSeconds,
                        [&] { return AgentLogHas("browser acknowledged") || !agent->Running(); }))
        << ReadFile(agentLog);
    ASSERT_EQ(RunProgram({"xdg-open", "https://intranet.example.com/clicked"}, env).exitCode, 0);
    ASSERT_TRUE(WaitFor("worker URL", kWaitSeconds, [&] {
        return ReadFile(hostLog).find("https://intranet.example.com/clicked") != std::string::npos;
    })) << ReadFile(agentLog);
    ASSERT_EQ(RunProgram({"xdg-open", "https://www.example.org/clicked"}, env).exitCode, 0);
    ASSERT_TRUE(WaitFor("former browser again", kWaitSeconds, [&] {
        return ReadFile(formerRecord).find("https://www.example.org/clicked") != std::string::npos;
    })) << ReadFile(agentLog);
}

// A request as docs/ipc.md writes it: "CVI1", then topic and payload after their lengths.
std::string IpcRequestBytes(const std::string& topic, const std::string& payload)
{
    std::string bytes = "CVI1";
    for (const std::string* text : {&topic, &payload}) {
        const uint32_t length = static_cast<uint32_t>(text->size());
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((length >> shift) & 0xFF);
        bytes += *text;
    }
    return bytes;
}

// Connects to `socketPath`, sends the request and goes away without reading the answer.
bool SendAndGoAway(const std::string& socketPath, const std::string& bytes)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool sent = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0)
        close(fd);
    return sent;
}

// The same from a child process that is killed with SIGKILL once the request is out, without
// closing anything itself.
bool SendAndGetKilled(const std::string& socketPath, const std::string& bytes)
{
    int sent[2];
    if (pipe(sent) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()))
            (void)!write(sent[1], "s", 1);
        pause();
        _exit(0);
    }
    close(sent[1]);
    char mark = 0;
    const bool out = child > 0 && read(sent[0], &mark, 1) == 1;
    close(sent[0]);
    if (child > 0) {
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    }
    return out;
}

// Requesters that vanish while their request waits for a starting browser or while the agent
// shows the error box of their request: the agent stays up, the URL still reaches the browser,
// and a logout with the box open ends the agent with status 0.
TEST_F(UrlRouting, RequestersThatGoAwayDoNotTakeTheAgentDown)
{
    StartAgent({"--ready-after", "5000"}, false);
    ASSERT_TRUE(WaitFor("browser start", kWaitSeconds, [&] { return AgentLogHas("Launching cmd "); }))
        << ReadFile(agentLog);
    const std::string socketPath = AgentSocket();
    ASSERT_FALSE(socketPath.empty()) << ReadFile(agentLog);

    ASSERT_TRUE(SendAndGoAway(socketPath, IpcRequestBytes("OpenUrl", "https://intranet.example.com/early")));
    ASSERT_TRUE(SendAndGetKilled(socketPath, IpcRequestBytes("OpenUrl", "https://www.example.org/nowhere")));
    const std::string noBrowser = "message box 'Corvane Error': Failed to open https://www.example.org/nowhere in "
                                  "external browser: no browser found.";
    ASSERT_TRUE(WaitFor("error box", kWaitSeconds, [&] {
        return (AgentLogHas(noBrowser) && !VisibleDialogs(agent->Pid()).empty()) || !agent->Running();
    })) << ReadFile(agentLog);
    ASSERT_TRUE(agent->Running());
    ASSERT_TRUE(SendAndGetKilled(socketPath, IpcRequestBytes("OpenUrl", "https://www.example.org/again")));
    ASSERT_TRUE(WaitFor("worker URL after the wait", kWaitSeconds, [&] {
        return ReadFile(hostLog).find("https://intranet.example.com/early") != std::string::npos || !agent->Running();
    })) << ReadFile(agentLog);

    const ProcessResult ended = agent->Stop(SIGTERM);
    EXPECT_EQ(ended.exitCode, 0) << ReadFile(agentLog);
}

// A browser that listens but never accepts: every request to it gives up at its deadline, a
// second start is still answered at once, and a logout ends the agent.
TEST_F(UrlRouting, ABrowserThatNeverAcceptsHoldsNothingUp)
{
    StartAgent({"--never-accept"});
    ASSERT_TRUE(WaitFor("browser start", kWaitSeconds, [&] { return AgentLogHas("Launching cmd "); }))
        << ReadFile(agentLog);
    ASSERT_TRUE(WaitFor("an unanswered Ping", kWaitSeconds, [&] { return AgentLogHas("IPC Execute Ping: no answer"); }))
        << ReadFile(agentLog);

    const auto handOverStarted = std::chrono::steady_clock::now();
    Forward({"https://www.example.org/while-waiting"});
    const auto handOver = std::chrono::steady_clock::now() - handOverStarted;
    ASSERT_TRUE(WaitFor("external browser", kWaitSeconds, [&] { return Exists(externalRecord); })) << ReadFile(agentLog);

    const auto quitStarted = std::chrono::steady_clock::now();
    const ProcessResult ended = agent->Stop(SIGTERM, kWaitSeconds);
    const auto quit = std::chrono::steady_clock::now() - quitStarted;
    EXPECT_EQ(ended.exitCode, 0) << ReadFile(agentLog);
    std::cout << "second start during the wait: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(handOver).count() << " ms; logout: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(quit).count() << " ms\n";
}

// What a browser writes to its native messaging host: each message after its length in the
// machine's byte order.
std::string NativeFrame(const std::string& body)
{
    const auto length = static_cast<uint32_t>(body.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + body;
}

struct NativeHostRun {
    int exitCode = -1;
    std::vector<nlohmann::json> answers;
    std::string errors;
};

// corvane-native-host started as a browser starts it, for the engine `engineId`, on `input`;
// the end of the input is the browser closing the host's standard input.
NativeHostRun RunNativeHost(std::map<std::string, std::string> env, const std::string& engineId,
                            const std::string& input, const fs::path& dir)
{
    env["TN_ENGINE_ID"] = engineId.empty() ? "\x01" : engineId;
    env["TN_AGENT_IPC"] = "\x01";
    WriteFile(dir / "native-in", input);
    const ProcessResult run = RunProgram({"/bin/sh", "-c", "exec \"$0\" <\"$1\" >\"$2\" 2>\"$3\"",
                                          BuiltProgram("corvane-native-host"), dir / "native-in", dir / "native-out",
                                          dir / "native-err"},
                                         env);
    NativeHostRun result;
    result.exitCode = run.exitCode;
    result.errors = ReadFile(dir / "native-err");
    const std::string out = ReadFile(dir / "native-out");
    for (size_t at = 0; at + 4 <= out.size();) {
        uint32_t length = 0;
        std::memcpy(&length, out.data() + at, sizeof length);
        result.answers.push_back(nlohmann::json::parse(out.substr(at + 4, length)));
        at += 4 + length;
    }
    return result;
}

// An engine's browser asks through its native messaging host about each of its navigations: the
// engine keeps its own zone, which the agent leaves alone, and the agent opens what belongs
// elsewhere; what the host cannot read ends it, and so does the browser closing its input.
TEST_F(UrlRouting, EngineNavigationsAskTheAgentThroughTheNativeHost)
{
    MakePrivateHome(home);
    env = DesktopEnvironment();
    const std::string intranet = NativeFrame(R"({"url": "https://intranet.example.com/own", "tab": 3})");
    const NativeHostRun noAgent = RunNativeHost(env, "office", intranet, home.Path());
    EXPECT_EQ(noAgent.exitCode, 0) << noAgent.errors;
    EXPECT_EQ(noAgent.answers, (std::vector<nlohmann::json>{
                                   {{"decision", "stay"}, {"url", "https://intranet.example.com/own"}, {"tab", 3}}}))
        << "without an agent the browser keeps working";

    StartAgent({});
    ASSERT_TRUE(WaitFor("browser acknowledgement", kWaitSeconds,
                        [&] { return AgentLogHas("browser acknowledged") || !agent->Running(); }))
        << ReadFile(agentLog);
    const NativeHostRun run = RunNativeHost(
        env, "office",
        intranet + NativeFrame(R"({"url": "https://www.example.org/elsewhere", "tab": 4})") +
            NativeFrame(R"({"url": "https://legacy.example.com/orders", "tab": 5})"),
        home.Path());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(run.answers.size(), 3u) << run.errors;
    EXPECT_EQ(run.answers[0]["decision"], "stay");
    EXPECT_EQ(run.answers[1]["decision"], "handled");
    EXPECT_EQ(run.answers[2]["decision"], "handled");
    EXPECT_EQ(run.answers[2]["tab"], 5);
    EXPECT_TRUE(AgentLogHas("OpenUrl: https://intranet.example.com/own stays in office")) << ReadFile(agentLog);
    ASSERT_TRUE(WaitFor("external browser", kWaitSeconds, [&] { return Exists(externalRecord); })) << ReadFile(agentLog);
    EXPECT_EQ(ReadFile(externalRecord), "--from-agent\nhttps://www.example.org/elsewhere\n");
    ASSERT_TRUE(WaitFor("legacy engine", kWaitSeconds, [&] { return AgentLogHas("Engine: legacy"); }))
        << ReadFile(agentLog);
    EXPECT_EQ(ReadFile(hostLog).find("https://intranet.example.com/own"), std::string::npos)
        << "nothing of the engine's own zone goes back to an engine";

    // The user's own browser with the extension: no engine, so nothing reaches the agent.
    const NativeHostRun ownBrowser =
        RunNativeHost(env, "", NativeFrame(R"({"url": "https://legacy.example.com/mine", "tab": 1})"), home.Path());
    EXPECT_EQ(ownBrowser.exitCode, 0);
    ASSERT_EQ(ownBrowser.answers.size(), 1u);
    EXPECT_EQ(ownBrowser.answers[0]["decision"], "stay");
    EXPECT_FALSE(AgentLogHas("legacy.example.com/mine"));

    const struct {
        const char* name;
        std::string bytes;
        std::string error;
    } refused[] = {
        {"too long", std::string("\x01\x00\x01\x00", 4) + std::string(65537, ' '), "message of 65537 bytes refused"},
        {"malformed", NativeFrame("{\"url\": "), "not JSON"},
        {"cut short", std::string("\x60\xea\x00\x00{", 5), "ended inside a message"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const NativeHostRun ended = RunNativeHost(env, "office", intranet + c.bytes + intranet, home.Path());
        EXPECT_EQ(ended.exitCode, 1);
        EXPECT_NE(ended.errors.find(c.error), std::string::npos) << ended.errors;
        EXPECT_EQ(ended.answers.size(), 1u) << "answered up to the refusal, nothing after it";
    }
}

}  // namespace
