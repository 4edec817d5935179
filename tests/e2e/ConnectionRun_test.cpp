// SPDX-License-Identifier: MIT
// The real agent connecting to the real development server: configuration retrieval, package
// download into the cache, installation, the backup file, and the ways a run can fail.
#include "support/AgentWindows.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/NotificationArea.h"
#include "support/Loopback.h"
#include "support/PrivateHome.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/Tinyproxy.h"
#include "support/WindowCapture.h"
#include "support/DevServerHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr char kPassword[] = "Pw-7b1e-unlikely";
constexpr double kRunSeconds = 120;

std::vector<fs::path> FilesUnder(const fs::path& root)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    return files;
}

// The value of "key" for package `id` in the demo document (sizes and digests are filled in by
// the build).
std::string PackageField(const std::string& document, const std::string& id, const std::string& key)
{
    const size_t at = document.find("\"" + id + "\"");
    std::smatch match;
    const std::string rest = document.substr(at);
    const std::regex pattern("\"" + key + "\": *\"?([^\",\n]*)");
    return std::regex_search(rest, match, pattern) ? match[1].str() : std::string();
}

class ConnectionRun : public testing::Test {
protected:
    void SetUp() override
    {
        MakePrivateHome(home);
        fs::copy(std::string(CORVANE_BUILD_DIR) + "/demo", content, fs::copy_options::recursive);
        WriteFile(content + "/users.json", std::string(R"({"demo": {"password": ")") + kPassword + "\"}}");
        document = ReadFile(content + "/config.json");
    }

    // A private home, and no proxy from the test's own environment.
    std::map<std::string, std::string> Environment() const
    {
        auto env = PrivateHomeEnvironment(home);
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
            env[name] = "\x01";
        return env;
    }

    // The server, with its certificate already accepted by the user.
    void StartServer(std::vector<std::string> args = {})
    {
        args.insert(args.begin(), {"--content", content});
        // A server of its own directory each time: a stopped one's output names its old port.
        server.reset();
        serverDirs.push_back(std::make_unique<TempDir>());
        server = std::make_unique<DevServer>(*serverDirs.back(), args);
        ASSERT_TRUE(server->Started()) << server->Output();
        WriteFile(home / "config/Halvorn/Corvane.conf",
                  "[Agent/ServerFingerprint]\n" + ServerName() + "=" + server->Fingerprint() + "\n");
    }

    std::string ServerName() const { return "127.0.0.1:" + std::to_string(server->Port()); }

    std::vector<std::string> AgentArgs(std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> argv{BuiltProgram("corvane-agent"), "-O", "-s", ServerName(), "-l", "demo",
                                      "-w", kPassword};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    }

    std::string Log() const { return Exists(LogPath()) ? ReadFile(LogPath()) : std::string(); }
    std::string LogPath() const { return home / "data/Corvane/data/agent.log"; }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // Each run starts the log afresh; removing it first keeps the last run's lines from
    // answering for the next one.
    size_t Mark() const
    {
        fs::remove(LogPath());
        return 0;
    }
    std::string LogSince(size_t mark) const
    {
        const std::string log = Log();
        return log.substr(std::min(mark, log.size()));
    }

    static bool WindowVisible(BackgroundProcess& agent)
    {
        return !VisibleDialogs(agent.Pid()).empty();
    }

    // The caption of the last message box the agent logged, else empty text.
    std::string LastMessageBoxTitle() const
    {
        const std::string log = Log();
        const std::string lead = "message box '";
        const size_t at = log.rfind(lead);
        if (at == std::string::npos)
            return std::string();
        const size_t start = at + lead.size();
        const size_t end = log.find("': ", start);
        return end == std::string::npos ? std::string() : log.substr(start, end - start);
    }

    // Presses `key` in the agent's message box once it is drawn. The box is told by the caption
    // its log line names: the box is logged before it shows, while the splash is still up.
    void Answer(BackgroundProcess& agent, const std::string& key) const
    {
        std::string box;
        ASSERT_TRUE(WaitFor("message box", kRunSeconds, [&] {
            const std::string title = LastMessageBoxTitle();
            box = title.empty() ? std::string() : TitledDialog(agent.Pid(), title);
            return !box.empty() || !agent.Running();
        })) << Log();
        ASSERT_FALSE(box.empty()) << "the agent ended without its message box: " << Log();
        ASSERT_TRUE(IsDrawn(box));
        // Without a window manager the box gets the keyboard only when focused explicitly.
        RunProgram({"xdotool", "windowfocus", "--sync", box, "key", key});
    }

    // A successful run: the configuration is installed and the agent stays in the notification area.
    void RunToInstalled(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {})
    {
        const size_t mark = Mark();
        BackgroundProcess agent(argv, env.empty() ? Environment() : env, home / "agent.out");
        ASSERT_TRUE(WaitFor("configuration", kRunSeconds, [&] {
            return LogSince(mark).find("configuration installed") != std::string::npos || !agent.Running();
        })) << ReadFile(home / "agent.out");
        // A connection run installs the configuration just before its end event; the offline
        // start has no run.
        if (LogSince(mark).find("Loading backup configuration") == std::string::npos) {
            ASSERT_TRUE(WaitFor("end of run", kRunSeconds, [&] {
                return LogSince(mark).find("CKwTask: event 510/0") != std::string::npos || !agent.Running();
            }));
        }
        EXPECT_TRUE(agent.Running()) << LogSince(mark);
        const ProcessResult ended = agent.Stop(SIGTERM);
        EXPECT_EQ(ended.signal, 0) << ReadFile(home / "agent.out");
        EXPECT_NE(LogSince(mark).find("configuration installed"), std::string::npos) << LogSince(mark);
    }

    fs::path Find(const std::string& name) const
    {
        for (const fs::path& file : FilesUnder(home / "data"))
            if (file.filename() == name)
                return file;
        return fs::path();
    }

    std::vector<fs::path> TemporaryDownloads() const
    {
        std::vector<fs::path> found;
        for (const fs::path& file : FilesUnder(home / "data"))
            if (file.filename().string().rfind("download-", 0) == 0)
                found.push_back(file);
        return found;
    }

    TempDir home;
    std::vector<std::unique_ptr<TempDir>> serverDirs;
    std::string content = home / "content";
    std::string document;
    std::unique_ptr<DevServer> server;
};

TEST_F(ConnectionRun, FullRunInstallsThePackagesAndASecondRunDownloadsNothing)
{
    StartServer();
    RunToInstalled(AgentArgs());
    const std::string log = Log();
    for (const char* step : {"1/10: Resolving server name", "Negociating parameters", "Authenticating user",
                             "Retrieving Corvane configuration", "Analyzing Corvane configuration",
                             "Retrieving Corvane packages", "Extracting Corvane packages", ": Done"})
        EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;
    EXPECT_NE(log.find("GetConfigInternal(getcfg=1, url='https://intranet.example.com/', engine='')"),
              std::string::npos) << log;
    EXPECT_EQ(log.find("Need to download 0 bytes"), std::string::npos);

    // The prefetched and the browser's packages arrive; the one only an engine asks for does not.
    for (const std::string id : {"demo-browser", "demo-office"}) {
        const fs::path cached = Find(id + ".zip");
        ASSERT_FALSE(cached.empty()) << id;
        EXPECT_EQ(ReadFile(cached.string()), ReadFile(content + "/packages/" + id + ".zip"));
        EXPECT_EQ(ReadFile(cached.string() + ".digest"), "SHA1:" + PackageField(document, id, "sha1"));
    }
    EXPECT_TRUE(Find("demo-legacy.zip").empty());
    int installedPackages = 0;
    for (const fs::path& file : FilesUnder(home / "data"))
        if (file.filename() == "digest.txt") {
            ++installedPackages;
            const std::string id = file.parent_path().filename().string();
            EXPECT_EQ(ReadFile(file.string()), "SHA1:" + PackageField(document, id, "sha1")) << file;
        }
    EXPECT_EQ(installedPackages, 2);
    EXPECT_FALSE(Find("README.txt").empty());
    EXPECT_FALSE(Find("bookmarks.txt").empty());

    // The backup is the document as served: zlib-compressed under ZJSON.
    const fs::path backup = Find("config.json");
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(Inflate(ReadFile(backup.string())), document);
    const fs::path cacheJson = Find("cache.json");
    ASSERT_FALSE(cacheJson.empty());
    EXPECT_NE(ReadFile(cacheJson.string()).find("demo-office"), std::string::npos);
    EXPECT_TRUE(TemporaryDownloads().empty());

    const size_t mark = Mark();
    RunToInstalled(AgentArgs());
    EXPECT_NE(LogSince(mark).find("Need to download 0 bytes"), std::string::npos) << LogSince(mark);
    EXPECT_NE(LogSince(mark).find("Need to extract 0 bytes"), std::string::npos) << LogSince(mark);
    EXPECT_EQ(LogSince(mark).find("Downloading "), std::string::npos);

    // A removed package directory is extracted again from the cache, without a download.
    fs::remove_all(Find("README.txt").parent_path());
    const size_t third = Mark();
    RunToInstalled(AgentArgs());
    EXPECT_NE(LogSince(third).find("Need to download 0 bytes"), std::string::npos);
    EXPECT_EQ(LogSince(third).find("Need to extract 0 bytes"), std::string::npos);
    EXPECT_FALSE(Find("README.txt").empty());

    for (const fs::path& file : FilesUnder(home.Path())) {
        if (file.string().find("content") == std::string::npos) {
            EXPECT_EQ(ReadFile(file.string()).find(kPassword), std::string::npos) << file;
        }
    }
}

// The visible windows of `agent` whose name contains `name`.
std::vector<std::string> WindowsNamed(BackgroundProcess& agent, const std::string& name)
{
    std::vector<std::string> found;
    for (const std::string& id : VisibleDialogs(agent.Pid()))
        if (RunProgram({"xdotool", "getwindowname", id}).output.find(name) != std::string::npos)
            found.push_back(id);
    return found;
}

// In a session without a notification service the agent's own popup tells who connected
// where and what the run installed; the setting turns it off.
TEST_F(ConnectionRun, NotificationTellsTheOutcomeUnlessTurnedOff)
{
    StartServer();
    auto env = Environment();
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/corvane-test-bus";
    const std::string said = "notification: Connected to " + ServerName() + " as demo / 2 packages installed, ";
    {
        const size_t mark = Mark();
        BackgroundProcess agent(AgentArgs(), env, home / "agent.out");
        // The agent turns to its own popup once the desktop's service has failed, which is
        // logged some time after the text of the notification.
        const std::string ownPopup = "the agent shows its own popup";
        ASSERT_TRUE(WaitFor("notification", kRunSeconds, [&] {
            return LogSince(mark).find(ownPopup) != std::string::npos || !agent.Running();
        })) << LogSince(mark);
        EXPECT_LT(LogSince(mark).find(said), LogSince(mark).find(ownPopup)) << LogSince(mark);
        // The toolkit's popup: a window of the agent, shown after the run's end.
        std::vector<std::string> popups;
        ASSERT_TRUE(WaitFor("popup", kRunSeconds, [&] {
            popups = VisibleNotificationPopups(agent.Pid());
            return !popups.empty() || !agent.Running();
        }));
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_TRUE(SavesWindowPicture(popups.front(), "notification-after-run"));
        EXPECT_LT(LogSince(mark).find("CKwTask: event 510/0"), LogSince(mark).find(said)) << "after the splash";
        agent.Stop(SIGTERM);
    }
    {
        WriteFile(home / "config/Halvorn/Corvane.conf", "[Agent]\nShowNotifications=0\n[Agent/ServerFingerprint]\n" +
                                                            ServerName() + "=" + server->Fingerprint() + "\n");
        const size_t mark = Mark();
        BackgroundProcess agent(AgentArgs(), env, home / "agent.out");
        ASSERT_TRUE(WaitFor("end of run", kRunSeconds, [&] {
            return LogSince(mark).find("notifications are turned off") != std::string::npos || !agent.Running();
        })) << LogSince(mark);
        EXPECT_EQ(LogSince(mark).find("notification: "), std::string::npos);
        EXPECT_TRUE(VisibleNotificationPopups(agent.Pid()).empty());
        agent.Stop(SIGTERM);
    }
}

// Started in French, the agent stays French after Connect: the certificate review and the
// progress texts; its log holds them as UTF-8.
TEST_F(ConnectionRun, FrenchStartStaysFrenchAfterConnect)
{
    StartServer();
    WriteFile(home / "config/Halvorn/Corvane.conf", "");  // the certificate is not accepted yet
    const size_t mark = Mark();
    BackgroundProcess agent({BuiltProgram("corvane-agent"), "-O", "--locale", "fr", "-s", ServerName(), "-l", "demo"},
                            Environment(), home / "agent.out");
    ASSERT_TRUE(WaitFor("connection dialog", kRunSeconds, [&] { return WindowVisible(agent) || !agent.Running(); }));
    const std::string dialog = VisibleDialogs(agent.Pid()).front();
    EXPECT_NE(RunProgram({"xdotool", "getwindowname", dialog}).output.find("Connexion au serveur"), std::string::npos);
    ASSERT_TRUE(IsDrawn(dialog));
    RunProgram({"xdotool", "windowfocus", "--sync", dialog});
    RunProgram({"xdotool", "type", "--delay", "20", kPassword});
    RunProgram({"xdotool", "key", "Return"});

    const std::string reviewTitle = ServerName() + " - V\xc3\xa9rification du certificat SSL";
    std::vector<std::string> reviews;
    ASSERT_TRUE(WaitFor("certificate review", kRunSeconds, [&] {
        reviews = WindowsNamed(agent, reviewTitle);
        return !reviews.empty() || !agent.Running();
    })) << LogSince(mark);
    EXPECT_TRUE(SavesWindowPicture(reviews.front(), "certificate-review-fr-after-connect"));
    // Enter refuses; the button before Cancel, which has the focus, accepts.
    RunProgram({"xdotool", "windowfocus", "--sync", reviews.front(), "key", "shift+Tab", "space"});
    ASSERT_TRUE(WaitFor("configuration", kRunSeconds, [&] {
        return LogSince(mark).find("configuration installed") != std::string::npos || !agent.Running();
    })) << LogSince(mark);
    agent.Stop(SIGTERM);

    const std::string log = LogSince(mark);
    EXPECT_EQ(log.find("System Language"), std::string::npos) << "Connect loads no other language\n" << log;
    for (const char* step : {": R\xc3\xa9solution du nom du serveur", "Extraction des paquets Corvane"})
        EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;
    EXPECT_EQ(log.find("\xc3\x83"), std::string::npos) << "nothing encoded twice";
    EXPECT_EQ(RunProgram({"iconv", "-f", "UTF-8", "-t", "UTF-8", LogPath()}).exitCode, 0);
}

TEST_F(ConnectionRun, Md5DigestIsKeptAndTheFileIsFetchedAgain)
{
    StartServer({"--digest", "md5"});
    RunToInstalled(AgentArgs());
    const fs::path cached = Find("demo-office.zip");
    ASSERT_FALSE(cached.empty());
    EXPECT_EQ(ReadFile(cached.string() + ".digest").rfind("MD5:", 0), 0u);
    server->Stop();
    StartServer();
    const size_t mark = Mark();
    RunToInstalled(AgentArgs());
    EXPECT_NE(LogSince(mark).find("Downloading demo-office.zip"), std::string::npos) << LogSince(mark);
    EXPECT_EQ(ReadFile(cached.string() + ".digest"), "SHA1:" + PackageField(document, "demo-office", "sha1"));
}

TEST_F(ConnectionRun, ConnectionLostInAPackageLeavesNoPartialFile)
{
    StartServer({"--fault", "GET PACKAGE demo-office.zip=close-after:300"});
    BackgroundProcess agent(AgentArgs(), Environment(), home / "agent.out");
    ASSERT_TRUE(WaitFor("failure", kRunSeconds, [&] { return Logged("CKwTask: event 510/0") || !agent.Running(); }));
    // No backup yet: the failure message is a warning to acknowledge, then the agent quits.
    Answer(agent, "Return");
    ASSERT_TRUE(WaitFor("exit", kRunSeconds, [&] { return !agent.Running(); })) << Log();
    EXPECT_TRUE(Logged("Downloading demo-office.zip")) << Log();
    EXPECT_TRUE(TemporaryDownloads().empty());
    const fs::path partial = Find("demo-office.zip");
    EXPECT_TRUE(partial.empty() || !Exists(partial.string() + ".digest")) << partial;
    EXPECT_TRUE(Find("config.json").empty());
}

TEST_F(ConnectionRun, CorruptArchiveIsReportedAndDropped)
{
    const std::string archive = content + "/packages/demo-office.zip";
    std::string bytes = ReadFile(archive);
    std::fill(bytes.begin() + static_cast<long>(bytes.size() / 4), bytes.end(), 'x');
    WriteFile(archive, bytes);
    StartServer();
    BackgroundProcess agent(AgentArgs(), Environment(), home / "agent.out");
    ASSERT_TRUE(WaitFor("failure", kRunSeconds, [&] {
        return Logged("Unable to extract package demo-office") || !agent.Running();
    })) << Log();
    Answer(agent, "Return");
    ASSERT_TRUE(WaitFor("exit", kRunSeconds, [&] { return !agent.Running(); })) << Log();
    EXPECT_TRUE(std::regex_search(Log(), std::regex("Unable to extract package demo-office \\(.+\\)"))) << Log();
    EXPECT_TRUE(Find("demo-office.zip").empty());
    EXPECT_TRUE(Find("demo-office.zip.digest").empty());
    EXPECT_FALSE(Find("demo-browser.zip").empty());
}

TEST_F(ConnectionRun, OfflineStartWithoutBackupShowsWhyAndEnds)
{
    BackgroundProcess agent({BuiltProgram("corvane-agent"), "-F", "-O"}, Environment(), home / "agent.out");
    // The error box is shown and waits for the user: the agent has not ended before it.
    const std::string errorBox = AwaitTitledDialog(agent, "Corvane Error", kRunSeconds);
    ASSERT_FALSE(errorBox.empty()) << "the agent ended without a message: " << Log();
    EXPECT_TRUE(agent.Running());
    EXPECT_TRUE(Logged("message box 'Corvane Error': Unable to find previous configuration for offline mode.")) << Log();
    ASSERT_TRUE(IsDrawn(errorBox));
    RunProgram({"xdotool", "windowfocus", "--sync", errorBox, "key", "Return"});
    ASSERT_TRUE(WaitFor("exit", kRunSeconds, [&] { return !agent.Running(); })) << Log();
    EXPECT_EQ(agent.Stop(SIGTERM).signal, 0);
    EXPECT_FALSE(Logged("Loading backup configuration"));
    EXPECT_FALSE(Logged("configuration installed"));
}

// An administrator's MaxOfflineDays: a saved configuration older than that is refused with its
// age, and the agent ends without loading it.
TEST_F(ConnectionRun, OfflineStartRefusesABackupOlderThanTheMachineAllows)
{
    StartServer();
    RunToInstalled(AgentArgs());
    WriteFile(home / "etc-xdg/Halvorn/Corvane.conf", "[Agent]\nMaxOfflineDays=3\n");
    const std::string backup = home / "data/Corvane/data/config.json";
    fs::last_write_time(backup, fs::file_time_type::clock::now() - std::chrono::hours(24 * 5 + 1));

    const size_t offline = Mark();
    BackgroundProcess agent({BuiltProgram("corvane-agent"), "-F", "-O"}, Environment(), home / "agent.out");
    const std::string errorBox = AwaitTitledDialog(agent, "Corvane Error", kRunSeconds);
    ASSERT_FALSE(errorBox.empty()) << "the agent ended without a message: " << Log();
    EXPECT_NE(LogSince(offline).find("message box 'Corvane Error': The saved configuration was retrieved on "),
              std::string::npos) << Log();
    EXPECT_TRUE(Logged(", 5 days ago. Your administrator allows offline use of a configuration at most 3 days old."))
        << Log();
    ASSERT_TRUE(IsDrawn(errorBox));
    RunProgram({"xdotool", "windowfocus", "--sync", errorBox, "key", "Return"});
    ASSERT_TRUE(WaitFor("exit", kRunSeconds, [&] { return !agent.Running(); })) << Log();
    EXPECT_FALSE(Logged("Loading backup configuration"));
}

TEST_F(ConnectionRun, OfflineStartAndUnreachableServerUseTheBackup)
{
    StartServer();
    RunToInstalled(AgentArgs());
    const std::string server_name = ServerName();
    server->Stop();
    // Nobody else may start listening where the server was while the agent tries it.
    const ClosedLoopbackPort gone(static_cast<unsigned>(server->Port()));

    const size_t offline = Mark();
    RunToInstalled({BuiltProgram("corvane-agent"), "-F", "-O"});
    EXPECT_NE(LogSince(offline).find("Loading backup configuration from"), std::string::npos) << LogSince(offline);
    EXPECT_EQ(LogSince(offline).find("1/10"), std::string::npos) << "no connection is attempted";
    EXPECT_NE(LogSince(offline).find("notification: Corvane / Using the configuration retrieved on "),
              std::string::npos) << LogSince(offline);

    // The server is gone: the agent offers the backup. Keep trying, after an automatic
    // connection, ends the agent without loading it.
    const std::vector<std::string> unreachableArgs{BuiltProgram("corvane-agent"), "-O", "-s", server_name, "-l",
                                                   "demo", "-w", kPassword};
    const size_t refused = Mark();
    BackgroundProcess declining(unreachableArgs, Environment(), home / "agent.out");
    ASSERT_TRUE(WaitFor("failure", kRunSeconds, [&] {
        return LogSince(refused).find("CKwTask: event 510/0") != std::string::npos || !declining.Running();
    }));
    ASSERT_TRUE(WaitFor("backup offer", kRunSeconds, [&] { return WindowVisible(declining); }));
    Answer(declining, "alt+k");
    ASSERT_TRUE(WaitFor("exit", kRunSeconds, [&] { return !declining.Running(); })) << LogSince(refused);
    EXPECT_EQ(declining.Stop(SIGTERM).signal, 0);
    EXPECT_EQ(LogSince(refused).find("Loading backup configuration"), std::string::npos) << LogSince(refused);

    // Yes installs it.
    const size_t unreachable = Mark();
    BackgroundProcess agent(unreachableArgs, Environment(), home / "agent.out");
    ASSERT_TRUE(WaitFor("failure", kRunSeconds, [&] {
        return LogSince(unreachable).find("CKwTask: event 510/0") != std::string::npos || !agent.Running();
    }));
    Answer(agent, "Return");
    ASSERT_TRUE(WaitFor("backup", kRunSeconds, [&] {
        return LogSince(unreachable).find("configuration installed") != std::string::npos || !agent.Running();
    })) << LogSince(unreachable);
    EXPECT_TRUE(agent.Running());
    EXPECT_NE(LogSince(unreachable).find("Loading backup configuration from"), std::string::npos);
    agent.Stop(SIGTERM);
}

// The session ends (SIGTERM) in the middle of a run: the worker is cancelled and has ended
// before the settings it reads are released, and the agent leaves cleanly, every time.
TEST_F(ConnectionRun, EndOfSessionDuringARunLeavesCleanly)
{
    const struct {
        const char* name;
        std::vector<std::string> serverArgs;
        const char* marker;  // in the log once the run waits there
    } cases[] = {
        {"greeting", {"--fault", "HELLO*=stall:600000"}, ">> HELLO"},
        {"authentication", {"--fault", "AUTH*=stall:600000"}, ">> AUTH"},
        {"configuration", {"--fault", "GET KW-CONFIG=stall:600000"}, ">> GET KW-CONFIG"},
        {"inside a download", {"--fault", "GET PACKAGE *=trickle:50"}, "<< >"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer(c.serverArgs);
        const size_t mark = Mark();
        BackgroundProcess agent(AgentArgs(), Environment(), home / "agent.out");
        ASSERT_TRUE(WaitFor(c.marker, kRunSeconds, [&] {
            return LogSince(mark).find(c.marker) != std::string::npos || !agent.Running();
        })) << LogSince(mark);
        const ProcessResult ended = agent.Stop(SIGTERM);
        const std::string output = ReadFile(home / "agent.out");
        EXPECT_EQ(ended.signal, 0) << output;
        EXPECT_EQ(ended.exitCode, 0) << output;
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
        EXPECT_EQ(LogSince(mark).find("the worker has not ended"), std::string::npos) << LogSince(mark);
        EXPECT_NE(LogSince(mark).find("OnExit"), std::string::npos) << LogSince(mark);
    }
}

// A desktop without a notification area: the agent shows a window whose buttons are the icon's
// menu; its last button, Quit, asks and ends the agent.
TEST_F(ConnectionRun, WithoutANotificationAreaTheAgentWindowGivesTheMenu)
{
    StartServer();
    // The run's notification popup must not sit over the window's buttons.
    WriteFile(home / "config/Halvorn/Corvane.conf", "[Agent]\nShowNotifications=0\n[Agent/ServerFingerprint]\n" +
                                                        ServerName() + "=" + server->Fingerprint() + "\n");
    const size_t mark = Mark();
    BackgroundProcess agent(AgentArgs(), Environment(), home / "agent.out");
    ASSERT_TRUE(WaitFor("end of run", kRunSeconds, [&] {
        return LogSince(mark).find("CKwTask: event 510/0") != std::string::npos || !agent.Running();
    })) << LogSince(mark);
    std::string window;
    ASSERT_TRUE(WaitFor("agent window", kRunSeconds, [&] {
        window = VisibleAgentWindow(agent.Pid());
        return !window.empty();
    })) << LogSince(mark);
    EXPECT_NE(LogSince(mark).find("no notification area: the agent window gives access to the menu"),
              std::string::npos);
    const ProcessResult geometry = RunProgram({"xdotool", "getwindowgeometry", "--shell", window});
    const auto value = [&](const std::string& name) {
        std::smatch match;
        return std::regex_search(geometry.output, match, std::regex(name + "=(\\d+)")) ? std::stoi(match[1]) : -1;
    };
    ASSERT_GT(value("WIDTH"), 100) << geometry.output << "the menu's five commands are buttons side by side";
    ASSERT_TRUE(IsDrawn(window));
    RunProgram({"xdotool", "mousemove", std::to_string(value("X") + value("WIDTH") - 20),
                std::to_string(value("Y") + value("HEIGHT") / 2), "click", "1"});
    Answer(agent, "Return");
    ASSERT_TRUE(WaitFor("exit", kRunSeconds, [&] { return !agent.Running(); })) << LogSince(mark);
    EXPECT_EQ(agent.Stop(SIGTERM).exitCode, 0);
    EXPECT_NE(LogSince(mark).find("OnMenuEvent: 204"), std::string::npos) << LogSince(mark);
}

// After the run the agent lives in the notification area: its icon sits in a real tray
// (trayer) and a right click on it opens the agent's menu.
TEST_F(ConnectionRun, NotificationIconOpensTheMenu)
{
    StartServer();
    BackgroundProcess tray({"trayer", "--edge", "top", "--align", "left", "--widthtype", "request", "--height", "32"});
    ASSERT_TRUE(WaitFor("tray", kRunSeconds, [] {
        return RunProgram({"xdotool", "search", "--onlyvisible", "--class", "trayer"}).exitCode == 0 &&
               NotificationAreaOwned();
    }));
    const size_t mark = Mark();
    BackgroundProcess agent(AgentArgs(), Environment(), home / "agent.out");
    ASSERT_TRUE(WaitFor("end of run", kRunSeconds, [&] {
        return LogSince(mark).find("CKwTask: event 510/0") != std::string::npos || !agent.Running();
    })) << LogSince(mark);
    const auto visibleWindows = [&] {
        const ProcessResult found =
            RunProgram({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(agent.Pid())});
        return std::count(found.output.begin(), found.output.end(), '\n');
    };
    // The splash is gone once the run has ended; what stays is the icon, and no agent window.
    ASSERT_TRUE(WaitFor("splash closed", kRunSeconds, [&] { return visibleWindows() <= 1; }))
        << RunProgram({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(agent.Pid()), "getwindowname",
                       "%@"}).output
        << LogSince(mark);
    EXPECT_EQ(VisibleAgentWindow(agent.Pid()), "");
    const long before = visibleWindows();

    // The icon fills the tray, which is only as wide as its icons: its centre is the icon's. The
    // tray embeds the icon and widens some time after the run's end, later on a busy machine: a
    // click that found no icon yet is given again, on the tray as it is then.
    const auto rightClickTray = [] {
        const std::string trayWindows = RunProgram({"xdotool", "search", "--onlyvisible", "--class", "trayer"}).output;
        const ProcessResult geometry =
            RunProgram({"xdotool", "getwindowgeometry", "--shell", trayWindows.substr(0, trayWindows.find('\n'))});
        const auto value = [&](const std::string& name) {
            std::smatch match;
            return std::regex_search(geometry.output, match, std::regex(name + "=(\\d+)")) ? std::stoi(match[1]) : -1;
        };
        RunProgram({"xdotool", "mousemove", std::to_string(value("X") + value("WIDTH") / 2),
                    std::to_string(value("Y") + value("HEIGHT") / 2), "click", "3"});
    };
    bool menuOpened = false;
    for (int click = 0; click < 10 && !menuOpened; ++click) {
        rightClickTray();
        menuOpened = WaitFor("menu", kRunSeconds / 10, [&] { return visibleWindows() > before; });
    }
    EXPECT_TRUE(menuOpened) << "no menu opened from the notification icon";
    RunProgram({"xdotool", "key", "Escape"});
    EXPECT_EQ(agent.Stop(SIGTERM).signal, 0);
    tray.Stop(SIGTERM);
}

// Through a real proxy that wants Basic credentials: the first run ends with the proxy's 407,
// the user gives the credentials in the dialog, and the repeated run succeeds.
TEST_F(ConnectionRun, ProxyCredentialsAreAskedAndTheRunRepeated)
{
    StartServer();
    Tinyproxy proxy("proxyuser", "Proxy-pw-1");
    const size_t mark = Mark();
    BackgroundProcess agent(AgentArgs({"-x", proxy.HostPort()}), Environment(), home / "agent.out");
    ASSERT_TRUE(WaitFor("credentials dialog", kRunSeconds, [&] {
        return RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Proxy authentication"}).exitCode == 0 ||
               !agent.Running();
    })) << LogSince(mark);
    ASSERT_TRUE(agent.Running()) << LogSince(mark);
    EXPECT_NE(LogSince(mark).find("Proxy HTTP reply: 407"), std::string::npos) << LogSince(mark);
    const std::string window =
        RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Proxy authentication"}).output;
    const std::string id = window.substr(0, window.find('\n'));
    ASSERT_TRUE(IsDrawn(id));
    RunProgram({"xdotool", "windowfocus", "--sync", id});
    RunProgram({"xdotool", "type", "--delay", "20", "proxyuser"});
    RunProgram({"xdotool", "key", "Tab"});
    RunProgram({"xdotool", "type", "--delay", "20", "Proxy-pw-1"});
    RunProgram({"xdotool", "key", "Return"});
    EXPECT_TRUE(WaitFor("configuration", kRunSeconds, [&] {
        return LogSince(mark).find("configuration installed") != std::string::npos || !agent.Running();
    })) << LogSince(mark);
    EXPECT_NE(LogSince(mark).find("Connected through proxy"), std::string::npos) << LogSince(mark);
    agent.Stop(SIGTERM);
    EXPECT_NE(proxy.Log().find("CONNECT"), std::string::npos);
    for (const fs::path& file : FilesUnder(home.Path())) {
        EXPECT_EQ(ReadFile(file.string()).find("Proxy-pw-1"), std::string::npos) << file;
    }
}

// Proxies with credentials as companies set them up, through tinyproxy with Basic
// authentication: in https_proxy, or pasted as a URL for -x. The run connects without asking,
// and the password reaches no file (log, settings, the agent's output).
TEST_F(ConnectionRun, ProxyUrlsWithCredentialsConnectWithoutADialog)
{
    StartServer();
    const struct {
        const char* what;
        bool authenticating;
        bool inEnvironment;
        std::string prefix;  // before the proxy's host:port
        std::string suffix;
    } cases[] = {
        {"https_proxy with credentials", true, true, "http://proxyuser:Proxy-pw-1@", ""},
        {"-x with credentials", true, false, "http://proxyuser:Proxy-pw-1@", "/"},
        {"-x as a URL", false, false, "http://", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tinyproxy proxy(c.authenticating ? "proxyuser" : "", c.authenticating ? "Proxy-pw-1" : "");
        const std::string value = c.prefix + proxy.HostPort() + c.suffix;
        auto env = Environment();
        if (c.inEnvironment)
            env["https_proxy"] = value;
        RunToInstalled(c.inEnvironment ? AgentArgs() : AgentArgs({"-x", value}), env);
        const std::string log = Log();
        EXPECT_NE(log.find("Connected through proxy"), std::string::npos) << log;
        EXPECT_EQ(log.find("Proxy authentication required"), std::string::npos) << log;
        EXPECT_NE(proxy.Log().find("CONNECT"), std::string::npos);
        for (const fs::path& file : FilesUnder(home.Path()))
            EXPECT_EQ(ReadFile(file.string()).find("Proxy-pw-1"), std::string::npos) << file;
    }
}

// A -x value the agent cannot use is explained in a box before the agent ends.
TEST_F(ConnectionRun, UnusableProxyOptionShowsWhy)
{
    StartServer();
    BackgroundProcess agent(AgentArgs({"-x", "socks5://127.0.0.1:1080"}), Environment(), home / "agent.out");
    const std::string errorBox = AwaitTitledDialog(agent, "Corvane Error", kRunSeconds);
    ASSERT_FALSE(errorBox.empty()) << "the agent ended without a message: " << Log();
    EXPECT_TRUE(Logged("message box 'Corvane Error': Invalid proxy server: 'socks5://127.0.0.1:1080': socks5:// "
                       "proxies are not supported, only http:// proxies")) << Log();
    EXPECT_TRUE(SavesWindowPicture(errorBox, "proxy-option-refused"));
    RunProgram({"xdotool", "windowfocus", "--sync", errorBox, "key", "Return"});
    ASSERT_TRUE(WaitFor("exit", kRunSeconds, [&] { return !agent.Running(); })) << Log();
    EXPECT_FALSE(Logged("Connecting to"));
}

// The visible proxy credentials dialog other than `previous`, once drawn; empty when none came.
std::string NextProxyDialog(BackgroundProcess& agent, const std::string& previous)
{
    std::string found;
    WaitFor("proxy credentials dialog", kRunSeconds, [&] {
        for (const std::string& id : WindowsNamed(agent, "Proxy authentication"))
            if (id != previous)
                found = id;
        return !found.empty() || !agent.Running();
    });
    if (!found.empty() && !IsDrawn(found))
        return std::string();
    return found;
}

int WindowHeight(const std::string& id)
{
    const std::string geometry = RunProgram({"xdotool", "getwindowgeometry", "--shell", id}).output;
    std::smatch match;
    return std::regex_search(geometry, match, std::regex("HEIGHT=(\\d+)")) ? std::stoi(match[1]) : -1;
}

// A wrong proxy password through the real windows: the question comes back saying that the
// proxy refused the credentials, with the user name kept (the password alone then suffices);
// Cancel there returns to the connection dialog, which was shown for this start.
TEST_F(ConnectionRun, RefusedProxyPasswordIsExplainedAndCancelReturnsToTheDialog)
{
    StartServer();
    Tinyproxy proxy("proxyuser", "Proxy-pw-1");
    const size_t mark = Mark();
    BackgroundProcess agent({BuiltProgram("corvane-agent"), "-O", "-s", ServerName(), "-l", "demo", "-x",
                             proxy.HostPort()},
                            Environment(), home / "agent.out");
    // The password is typed the first time; the dialog that comes back after a cancelled proxy
    // question still holds it.
    const auto connectThroughDialog = [&](bool typePassword) {
        std::vector<std::string> dialogs;
        ASSERT_TRUE(WaitFor("connection dialog", kRunSeconds, [&] {
            dialogs = WindowsNamed(agent, "Connect to server");
            return !dialogs.empty() || !agent.Running();
        })) << LogSince(mark);
        ASSERT_FALSE(dialogs.empty()) << LogSince(mark);
        ASSERT_TRUE(IsDrawn(dialogs.front()));
        RunProgram({"xdotool", "windowfocus", "--sync", dialogs.front()});
        if (typePassword)
            RunProgram({"xdotool", "type", "--delay", "20", kPassword});
        RunProgram({"xdotool", "key", "Return"});
    };
    const auto answer = [](const std::string& id, const std::vector<std::string>& typed) {
        RunProgram({"xdotool", "windowfocus", "--sync", id});
        for (size_t i = 0; i < typed.size(); ++i) {
            if (i > 0)
                RunProgram({"xdotool", "key", "Tab"});
            RunProgram({"xdotool", "type", "--delay", "20", typed[i]});
        }
        RunProgram({"xdotool", "key", "Return"});
    };
    // Waits until the task has heard of `count` refusals in all.
    const auto refusals = [&](int count) {
        return WaitFor("refusal", kRunSeconds, [&] {
            const std::string log = LogSince(mark);
            int seen = 0;
            for (size_t at = log.find("the proxy refused the credentials"); at != std::string::npos;
                 at = log.find("the proxy refused the credentials", at + 1))
                ++seen;
            return seen >= count || !agent.Running();
        });
    };

    connectThroughDialog(true);
    const std::string first = NextProxyDialog(agent, "");
    ASSERT_FALSE(first.empty()) << LogSince(mark);
    const int plainHeight = WindowHeight(first);
    answer(first, {"proxyuser", "wrong-pw"});
    ASSERT_TRUE(refusals(1)) << LogSince(mark);
    const std::string refused = NextProxyDialog(agent, first);
    ASSERT_FALSE(refused.empty()) << LogSince(mark);
    EXPECT_TRUE(SavesWindowPicture(refused, "proxy-credentials-refused"));
    EXPECT_GT(WindowHeight(refused), plainHeight) << "the refusal is a line of its own";
    RunProgram({"xdotool", "windowfocus", "--sync", refused, "key", "Escape"});

    // Cancelled: back to the connection dialog, and from there a new run asks again.
    connectThroughDialog(false);
    EXPECT_TRUE(agent.Running());
    const std::string again = NextProxyDialog(agent, refused);
    ASSERT_FALSE(again.empty()) << LogSince(mark);
    answer(again, {"proxyuser", "wrong-again"});
    ASSERT_TRUE(refusals(2)) << LogSince(mark);
    const std::string last = NextProxyDialog(agent, again);
    ASSERT_FALSE(last.empty()) << LogSince(mark);
    answer(last, {"Proxy-pw-1"});  // the user name is still there
    EXPECT_TRUE(WaitFor("configuration", kRunSeconds, [&] {
        return LogSince(mark).find("configuration installed") != std::string::npos || !agent.Running();
    })) << LogSince(mark);
    EXPECT_TRUE(agent.Running());
    agent.Stop(SIGTERM);
    EXPECT_EQ(LogSince(mark).find("Enter username"), std::string::npos) << LogSince(mark);
}

}  // namespace
