// SPDX-License-Identifier: MIT
// The single-instance service: requests made while another is being sent wait in the queue,
// the socket directory must be the user's alone, and what earlier runs left behind.
#include "EngineFixture.h"

#include "engines/IpcServiceNames.h"
#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "support/TestApp.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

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

}  // namespace
