// SPDX-License-Identifier: MIT
// The single-instance service: requests made while another is being sent wait in the queue,
// the socket directory must be the user's alone, and what earlier runs left behind.
#include "EngineFixture.h"

#include "engines/IpcServiceNames.h"
#include "support/LogCapture.h"
#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "support/TestApp.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr double kWaitSeconds = 120;

// A socket file at `path` that nobody listens on any more, as a killed program leaves it.
void LeaveStaleSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    close(fd);
}

sockaddr_un AddressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// What may lie at the path a program is about to listen on, and whether it may be replaced:
// only a socket file of the user's that refuses connections is left over from a program that
// ended. A listener whose queue is full still listens, and must not hold the probe either.
struct PathOccupant {
    const char* what;
    bool replaced;
    std::function<void(const std::string& path, std::vector<int>& open)> place;
};

std::vector<PathOccupant> PathOccupants()
{
    return {
        {"a stale socket of the user's", true, [](const std::string& path, std::vector<int>&) { LeaveStaleSocket(path); }},
        {"a regular file", false, [](const std::string& path, std::vector<int>&) { WriteFile(path, "not a socket"); }},
        {"a listener that accepts nothing, its queue full", false,
         [](const std::string& path, std::vector<int>& open) {
             const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
             const sockaddr_un address = AddressOf(path);
             ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ASSERT_EQ(listen(listener, 0), 0);
             open.push_back(listener);
             for (int i = 0; i < 64; ++i) {
                 const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                 open.push_back(client);
                 if (connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                     break;
             }
         }},
        {"another user's stale socket", false,
         [](const std::string& path, std::vector<int>&) {
             LeaveStaleSocket(path);
             if (geteuid() == 0) {
                 ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
             }
         }},
    };
}

class Channel : public EngineFixture {
protected:
    // An engine host listening as the browser, logging to host.log.
    void StartHost()
    {
        host = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{BuiltProgram("corvane-engine-host"), "--log", root / "host.log"},
            std::map<std::string, std::string>{{"CORVANE_IPC_DIR", RuntimeDir()},
                                               {"TN_AGENT_IPC", ipc->ServiceName().utf8_string()}});
        ASSERT_TRUE(WaitForTopic(root / "host.log", "start"));
    }
    std::string HostService() const { return ipc->ProgramService("default").utf8_string(); }

    std::unique_ptr<BackgroundProcess> host;
};

TEST_F(Channel, RequestWhileSendingIsQueuedAndFlushedByTheTimer)
{
    StartService();
    StartHost();
    bool queuedAnswer = false;
    // The agent sends to itself from another thread; the handler of that request, on this one,
    // sends one of its own while the first is still on its way.
    routing.onAck = [&] {
        queuedAnswer = ipc->Execute("Ping", "", HostService());
        EXPECT_EQ(ipc->PendingCount(), 1u);
        EXPECT_TRUE(Topics(root / "host.log", "Ping").empty());
    };
    ASSERT_TRUE(FromAnotherThread([&] { return ipc->Execute("OpenBrowserACK", ""); }));
    EXPECT_TRUE(queuedAnswer);
    EXPECT_TRUE(log.Contains("IPC Execute Ping: delayed")) << log.Text();

    ASSERT_TRUE(WaitForTopic(root / "host.log", "Ping")) << log.Text();
    EXPECT_EQ(ipc->PendingCount(), 0u);
    EXPECT_TRUE(log.Contains("KwsingleChecker::FlushPending(1)")) << log.Text();
}

TEST_F(Channel, QueuedRequestPastItsDeadlineIsDropped)
{
    StartService();
    StartHost();
    int64_t now = 1'700'000'000'000;
    ipc->SetClock([&] { return now; });
    routing.onAck = [&] {
        ASSERT_TRUE(ipc->Execute("DisplayError", "old", HostService()));
        now += SingleInstance::kPendingLifetimeMs - 1;
        ASSERT_TRUE(ipc->Execute("DisplayError", "young", HostService()));
        now += 2;
        // The timer fires while the outer request is still being sent.
        ipc->FlushPending();
        EXPECT_EQ(ipc->PendingCount(), 1u);
    };
    ASSERT_TRUE(FromAnotherThread([&] { return ipc->Execute("OpenBrowserACK", ""); }));
    ASSERT_TRUE(WaitForTopic(root / "host.log", "DisplayError")) << log.Text();
    const auto sent = Topics(root / "host.log", "DisplayError");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["data"], "young");
}

TEST_F(Channel, SocketDirectoryOpenToOthersIsRefused)
{
    const struct {
        const char* what;
        mode_t mode;
        uid_t owner;
    } cases[] = {
        {"group may read", 0740, geteuid()},
        {"group may enter", 0710, geteuid()},
        {"others may write", 0702, geteuid()},
        {"everybody", 0777, geteuid()},
        {"another user's", 0700, geteuid() == 0 ? 65534u : 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root / "run");
        std::filesystem::create_directories(RuntimeDir());
        ASSERT_EQ(chmod(RuntimeDir().c_str(), c.mode), 0);
        if (c.owner != geteuid() && chown(RuntimeDir().c_str(), c.owner, static_cast<gid_t>(-1)) != 0)
            GTEST_SKIP() << "cannot give a directory to another user here";
        StartService();
        EXPECT_FALSE(ipc->HasServer());
        EXPECT_NE(log.Text().find("IPC socket directory refused: " + RuntimeDir()), std::string::npos) << log.Text();
        EXPECT_TRUE(log.Contains("Daemon Failed to create an IPC service."));
        EXPECT_FALSE(Exists(ipc->ServiceName().utf8_string()));
        // Nothing is sent into a directory somebody else could have put a socket in.
        EXPECT_FALSE(ipc->Execute("OpenUrl", "http://a.example/"));
        ipc.reset();
    }
}

TEST_F(Channel, StaleSocketIsReplacedButALiveOneIsNotTaken)
{
    std::filesystem::create_directories(RuntimeDir());
    chmod(RuntimeDir().c_str(), 0700);
    const std::string agentSocket = RuntimeDir() + "/" + AgentInstanceName(LoginName()).utf8_string() + ".sock";
    LeaveStaleSocket(agentSocket);
    StartService();
    EXPECT_TRUE(ipc->HasServer()) << log.Text();
    EXPECT_TRUE(log.Contains("IPC replacing the stale socket " + agentSocket)) << log.Text();
    EXPECT_TRUE(SendToAgent("OpenUrl", "http://a.example/"));

    // Another lock directory, so the lock does not stop the second service: the socket does.
    SingleInstance second;
    second.CreateService({root / "other-lock", RuntimeDir(), LoginName()}, routing);
    EXPECT_FALSE(second.HasServer());
    EXPECT_TRUE(log.Contains("IPC socket in use by another program: " + agentSocket)) << log.Text();
    EXPECT_TRUE(SendToAgent("OpenUrl", "http://b.example/"));
    EXPECT_EQ(routing.requests.size(), 2u);
}

// The lock is per process, so the second agent's service is made here with a lock of its own;
// tests/e2e start two agents.
TEST_F(Channel, SecondServiceForwardsToTheFirst)
{
    StartService();
    SingleInstance second;
    RecordingRouting unused;
    second.CreateService({root / "other-lock", RuntimeDir(), LoginName()}, unused);
    EXPECT_FALSE(second.HasServer());
    EXPECT_EQ(second.ServiceName(), ipc->ServiceName());

    const auto forward = [&](const char* session, const char* url, const char* hook) {
        return FromAnotherThread([&] { return second.ForwardCommandLine(session, url, hook); }).delivered;
    };
    EXPECT_TRUE(forward("", "http://a.example/", ""));
    EXPECT_TRUE(forward("legacy", "", ""));
    ScopedEnvironment env;
    env.Remove("TN_ENGINE_ID");
    EXPECT_TRUE(forward("", "http://b.example/", "iexplore-noframemerging"));
    env.Set("TN_ENGINE_ID", "office");
    EXPECT_TRUE(forward("", "http://c.example/", "iexplore"));
    env.Remove("TN_ENGINE_ID");
    for (const char* line : {"IPC OpenUrl(http://a.example/)", "IPC OpenSession(legacy )",
                             "IPC BrowserHook(iexplore-noframemerging\x1E\x1Ehttp://b.example/)",
                             "IPC BrowserHook(iexplore\x1E" "office\x1Ehttp://c.example/)"})
        EXPECT_TRUE(log.Contains(line)) << line << "\n" << log.Text();
    ASSERT_EQ(routing.requests.size(), 4u);
    EXPECT_EQ(routing.requests[1].configurationId, "legacy");
    EXPECT_TRUE(routing.requests[2].noFrameMerging);
    EXPECT_EQ(routing.requests[3].configurationId, "office");
}

// A start that cannot hand its request over says why, for the user.
TEST_F(Channel, FailedHandOverSaysWhy)
{
    StartService();
    const std::string agentSocket = ipc->ServiceName().utf8_string();
    SingleInstance second;
    RecordingRouting unused;
    second.CreateService({root / "other-lock", RuntimeDir(), LoginName()}, unused);
    ASSERT_FALSE(second.HasServer());
    const auto reason = [&] {
        const HandOver handOver = FromAnotherThread([&] { return second.ForwardCommandLine("", "http://a.example/", ""); });
        EXPECT_FALSE(handOver.delivered);
        return handOver.failure.utf8_string();
    };
    routing.answer = false;
    EXPECT_EQ(reason(), "the running agent refused the request");

    // The agent has ended and taken its socket file along.
    ipc.reset();
    EXPECT_EQ(reason(), "cannot connect to " + agentSocket + ": No such file or directory");

    // A socket that takes connections into its queue and never accepts them.
    const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, agentSocket.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    EXPECT_EQ(reason(), "the running agent did not answer within 2 s");
    close(silent);
}

TEST_F(Channel, OnlyAStaleSocketOfTheUsersIsTakenOver)
{
    for (const PathOccupant& occupant : PathOccupants()) {
        SCOPED_TRACE(occupant.what);
        if (std::string(occupant.what).find("another user") != std::string::npos && geteuid() != 0)
            continue;  // giving a socket to another user needs root
        std::filesystem::remove_all(root / "run");
        std::filesystem::create_directories(RuntimeDir());
        chmod(RuntimeDir().c_str(), 0700);
        const std::string agentSocket = RuntimeDir() + "/" + AgentInstanceName(LoginName()).utf8_string() + ".sock";
        std::vector<int> open;
        occupant.place(agentSocket, open);
        const LogCapture each;
        StartService();
        EXPECT_EQ(ipc->HasServer(), occupant.replaced) << each.Text();
        EXPECT_EQ(each.Contains("IPC replacing the stale socket " + agentSocket), occupant.replaced) << each.Text();
        struct stat info {};
        ASSERT_EQ(lstat(agentSocket.c_str(), &info), 0);
        if (!occupant.replaced) {
            EXPECT_TRUE(each.Contains("Daemon Failed to create an IPC service.")) << each.Text();
        }
        ipc.reset();
        for (const int fd : open)
            close(fd);
    }
}

// The reference engine host keeps to the same rule: it starts over a stale socket and refuses
// to start over anything else, which stays where it was.
TEST_F(Channel, EngineHostTakesOverOnlyAStaleSocket)
{
    for (const PathOccupant& occupant : PathOccupants()) {
        SCOPED_TRACE(occupant.what);
        if (std::string(occupant.what).find("another user") != std::string::npos && geteuid() != 0)
            continue;
        std::filesystem::remove_all(root / "run");
        std::filesystem::create_directories(RuntimeDir());
        const std::string service = RuntimeDir() + "/" + ProgramServiceName(LoginName(), "default").utf8_string();
        std::vector<int> open;
        occupant.place(service, open);
        struct stat before {};
        ASSERT_EQ(lstat(service.c_str(), &before), 0);
        const std::string hostLog = root / "host.log";
        std::filesystem::remove(hostLog);
        const std::vector<std::string> command{BuiltProgram("corvane-engine-host"), "--log", hostLog};
        const std::map<std::string, std::string> env{{"CORVANE_IPC_DIR", RuntimeDir()}};
        if (occupant.replaced) {
            BackgroundProcess started(command, env, root / "host.out");
            EXPECT_TRUE(WaitForTopic(hostLog, "start")) << ReadFile(root / "host.out");
            EXPECT_TRUE(started.Running());
            started.Stop(SIGTERM);
        } else {
            const ProcessResult ended = RunProgram(command, env, kWaitSeconds);
            EXPECT_GT(ended.exitCode, 0) << ended.output;
            EXPECT_NE(ended.output.find("cannot listen on " + service), std::string::npos) << ended.output;
            struct stat after {};
            ASSERT_EQ(lstat(service.c_str(), &after), 0) << "the path's owner keeps it";
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        for (const int fd : open)
            close(fd);
    }
}

// A runtime directory the sockets cannot live in sends them to the data directory's "run"; a
// usable one is used as before.
TEST_F(Channel, UnusableRuntimeDirectoryFallsBackToTheDataDirectory)
{
    std::filesystem::create_directories(root / "own-runtime");
    std::filesystem::create_directories(root / "their-runtime");
    const bool canGiveAway = geteuid() == 0 && chown((root / "their-runtime").c_str(), 65534, 65534) == 0;
    const std::string fallback = root / "data/run";
    const struct {
        const char* what;
        std::optional<std::string> variable;
        std::string directory;
        bool named;  // the log names the variable as unusable
    } cases[] = {
        {"the user's own", root / "own-runtime", root / "own-runtime/corvane", false},
        {"unset", std::nullopt, fallback, false},
        {"relative", std::string("run/user"), fallback, true},
        {"missing, as after su", root / "no-such-runtime", fallback, true},
        {"a file", root / "program/portable-flag", fallback, true},
        {"another user's", root / "their-runtime", canGiveAway ? fallback : root / "their-runtime/corvane", canGiveAway},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment env;
        if (c.variable)
            env.Set("XDG_RUNTIME_DIR", *c.variable);
        else
            env.Remove("XDG_RUNTIME_DIR");
        EXPECT_EQ(RuntimeDirectoryPath(wxString::FromUTF8(root / "data")).utf8_string(), c.directory);
        EXPECT_EQ(UnusableRuntimeVariable().utf8_string(), c.named ? *c.variable : std::string());
    }
}

// With no usable runtime directory and a fallback that another user owns, the agent has no
// channel, says why in its log, and goes on without it.
TEST_F(Channel, NoPrivateSocketDirectoryTurnsTheChannelOff)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a directory to another user needs root";
    const std::string fallback = root / "data/run";
    std::filesystem::create_directories(fallback);
    chmod(fallback.c_str(), 0700);
    ASSERT_EQ(chown(fallback.c_str(), 65534, 65534), 0);
    ScopedEnvironment env;
    env.Set("XDG_RUNTIME_DIR", root / "no-such-runtime");
    ipc = std::make_unique<SingleInstance>();
    ipc->CreateService({root / "lock", RuntimeDirectoryPath(wxString::FromUTF8(root / "data")), LoginName()}, routing);
    EXPECT_FALSE(ipc->HasServer());
    EXPECT_FALSE(ipc->AnotherInstanceRunning());
    for (const std::string& line :
         {"IPC: XDG_RUNTIME_DIR " + root / "no-such-runtime" + " is no directory of this user's; the sockets go to " +
              fallback,
          "IPC socket directory refused: " + fallback + " belongs to user 65534, not to this user",
          std::string("IPC is off: other programs and a second start cannot reach this agent"),
          std::string("Daemon Failed to create an IPC service.")})
        EXPECT_TRUE(log.Contains(line)) << line << "\n" << log.Text();
    EXPECT_TRUE(std::filesystem::is_empty(fallback)) << "nothing is put into another user's directory";
}

}  // namespace
