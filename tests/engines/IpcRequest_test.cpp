// SPDX-License-Identifier: MIT
// Outgoing requests: the waiting one gives up on peers that never answer, the event-driven one
// answers from the event loop exactly once, and not at all once it is dropped.
#include "EngineFixture.h"

#include "engines/IpcAsyncRequest.h"
#include "engines/IpcRequest.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds kShortDeadline{300};

// A socket file whose connections wait in the queue; `accepting` takes them and holds them.
class SilentPeer {
public:
    SilentPeer(const std::string& socketPath, bool accepting) : path(socketPath)
    {
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd, 4), 0);
        if (accepting)
            acceptor = std::thread([this] { held = accept(fd, nullptr, nullptr); });
    }
    ~SilentPeer()
    {
        // The acceptor returns once the request's connection has come in.
        if (acceptor.joinable())
            acceptor.join();
        if (held >= 0)
            close(held);
        close(fd);
        unlink(path.c_str());
    }

private:
    std::string path;
    int fd = -1;
    int held = -1;
    std::thread acceptor;
};

class IpcRequests : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        StartService();
        ASSERT_TRUE(ipc->HasServer()) << log.Text();
    }
    std::string PeerPath() const { return RuntimeDir() + "/silent"; }
};

TEST_F(IpcRequests, PeerThatNeverAnswersIsGivenUpOn)
{
    const struct {
        const char* what;
        bool accepting;
        std::string topic;
    } cases[] = {{"never accepts", false, "Ping"}, {"accepts, never answers", true, "Kill"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SilentPeer peer(PeerPath(), c.accepting);
        const IpcOutcome outcome =
            ExchangeIpcRequest(wxString::FromUTF8(PeerPath()), wxString::FromUTF8(c.topic), "", kShortDeadline);
        EXPECT_EQ(outcome.result, IpcOutcome::Result::kTimedOut);
        EXPECT_TRUE(log.Contains("IPC Execute " + c.topic + ": no answer, gave up after 300 ms")) << log.Text();
        EXPECT_TRUE(log.Contains("IPC Execute " + c.topic + " rc=0"));
    }
}

TEST_F(IpcRequests, AsyncRequestAnswersOnceFromTheLoop)
{
    const struct {
        const char* what;
        std::string service;
        bool routingAnswer;
        bool answer;
    } cases[] = {
        {"answered yes", ipc->ServiceName().utf8_string(), true, true},
        {"refused", ipc->ServiceName().utf8_string(), false, false},
        {"nobody listens", RuntimeDir() + "/nobody", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        routing.answer = c.routingAnswer;
        int calls = 0;
        bool answer = !c.answer;
        std::unique_ptr<IpcAsyncRequest> request;
        request = std::make_unique<IpcAsyncRequest>(wxString::FromUTF8(c.service), "OpenUrl", "http://a.example/",
                                                    [&](bool yes) {
                                                        ++calls;
                                                        answer = yes;
                                                        // The owner drops the request from its answer.
                                                        request.reset();
                                                    });
        EXPECT_EQ(calls, 0);
        ASSERT_TRUE(RunEventLoopUntil([&] { return calls > 0; }, 120)) << log.Text();
        EXPECT_EQ(answer, c.answer);
        // Another round of the loop calls nothing more.
        EXPECT_TRUE(SendToAgent("OpenBrowserACK", ""));
        EXPECT_EQ(calls, 1);
    }
    EXPECT_TRUE(log.Contains("IPC Execute OpenUrl(http://a.example/)")) << log.Text();
    EXPECT_TRUE(log.Contains("IPC Execute OpenUrl rc=1"));
}

TEST_F(IpcRequests, DroppedAsyncRequestNeverAnswers)
{
    bool called = false;
    auto dropped = std::make_unique<IpcAsyncRequest>(ipc->ServiceName(), "OpenUrl", "http://dropped.example/",
                                                     [&](bool) { called = true; });
    dropped.reset();
    // One that goes all the way, begun after the dropped one.
    bool finished = false;
    IpcAsyncRequest other(ipc->ServiceName(), "OpenUrl", "http://other.example/", [&](bool) { finished = true; });
    ASSERT_TRUE(RunEventLoopUntil([&] { return finished; }, 120));
    EXPECT_FALSE(called);
    ASSERT_EQ(routing.requests.size(), 1u);
    EXPECT_EQ(routing.requests[0].url, "http://other.example/");
}

}  // namespace
