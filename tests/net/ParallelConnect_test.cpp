// SPDX-License-Identifier: MIT
#include "net/ParallelConnect.h"

#include "NetTestSupport.h"
#include "support/LogCapture.h"
#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "support/TcpTable.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {

// A bound on waiting for the connect attempt, only so that a broken connect cannot hang the test.
constexpr double kAttemptSeconds = 60;

// Index of the first log line that starts with `prefix`, or -1.
long FindLine(const std::vector<std::string>& lines, const std::string& prefix)
{
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    return found == lines.end() ? -1 : static_cast<long>(found - lines.begin());
}

bool HasIpv6Loopback()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    AddressEntry address = LoopbackEntry(0, AF_INET6);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), AddressLength(address)) == 0;
    ::close(fd);
    return bound;
}

class ParallelConnectTest : public testing::Test {
protected:
    // The connected socket, adopted by the channel; -1 on failure.
    int Connect(std::span<const AddressEntry> entries, const char* description = "srv:1")
    {
        const int socket = ParallelConnect(description, entries, channel).Run();
        if (socket >= 0)
            AdoptSocket(channel, socket);
        return socket;
    }

    RecordingTask task;
    ByteChannel channel{&task, "test channel"};
    LogCapture log;
};

TEST_F(ParallelConnectTest, SilentFirstEntryLetsTheSecondWinAfterOneSecond)
{
    LoopbackListener silent(0);
    silent.FillAcceptQueue();
    LoopbackListener good;
    const AddressEntry entries[] = {LoopbackEntry(silent.Port()), LoopbackEntry(good.Port())};
    ASSERT_GE(Connect(entries), 0) << channel.LastError();
    const auto lines = log.Lines();
    // The second attempt follows a whole second of silence.
    const long first = FindLine(lines, "new socket");
    const long silence = FindLine(lines, "select rc 0/0");
    ASSERT_GE(silence, 0) << log.Text();
    EXPECT_LT(first, silence);
    EXPECT_NE(FindLine(std::vector<std::string>(lines.begin() + silence, lines.end()), "new socket"), -1);
    // The winner is connected to the good listener.
    const int accepted = good.Accept();
    EXPECT_GE(accepted, 0);
    ::close(accepted);
    EXPECT_TRUE(task.errors.empty());
}

TEST_F(ParallelConnectTest, RefusalStartsTheNextEntryAtOnce)
{
    LoopbackListener good;
    const ClosedLoopbackPort closed;
    const AddressEntry entries[] = {LoopbackEntry(closed.Port()), LoopbackEntry(good.Port())};
    ASSERT_GE(Connect(entries), 0) << channel.LastError();
    EXPECT_EQ(FindLine(log.Lines(), "select rc 0/0"), -1) << log.Text();
}

// The addresses of a name come in both families; a refused IPv4 address leads on to an IPv6 one
// that listens, and bytes pass over it.
TEST_F(ParallelConnectTest, BothFamiliesAreTried)
{
    if (!HasIpv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    LoopbackListener good(16, AF_INET6);
    const ClosedLoopbackPort closed;
    const AddressEntry entries[] = {LoopbackEntry(closed.Port()), LoopbackEntry(good.Port(), AF_INET6)};
    ASSERT_GE(Connect(entries), 0) << channel.LastError();
    const int accepted = good.Accept();
    ASSERT_GE(accepted, 0);
    ASSERT_EQ(::write(accepted, "v6\n", 3), 3);
    EXPECT_EQ(channel.ReadLine(false), "v6");
    ::close(accepted);
}

TEST_F(ParallelConnectTest, FailuresAreServerErrors)
{
    const ClosedLoopbackPort closed[2];
    const AddressEntry refused[] = {LoopbackEntry(closed[0].Port()), LoopbackEntry(closed[1].Port())};
    const struct {
        std::span<const AddressEntry> entries;
        const char* message;
    } cases[] = {
        {refused, "Unable to connect to srv.example:4433: connection refused"},
        {{}, "No address to connect to"},
    };
    for (const auto& c : cases) {
        RecordingTask owner;
        ByteChannel plain(&owner, "test channel");
        EXPECT_EQ(ParallelConnect("srv.example:4433", c.entries, plain).Run(), -1);
        EXPECT_EQ(plain.LastError(), c.message);
        ASSERT_EQ(owner.errors.size(), 1u);
        EXPECT_EQ(owner.errors[0].first, ErrorClass::Server);
        EXPECT_EQ(owner.errors[0].second, c.message);
    }
}

// A descriptor number above 1023 (an agent with many files open) is waited on like any other:
// a fixed-size descriptor set could not even hold it.
TEST_F(ParallelConnectTest, DescriptorsAbove1023AreWaitedOn)
{
    constexpr int kHigh = 1100;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < static_cast<rlim_t>(kHigh + 100))
        GTEST_SKIP() << "the hard limit of open files is too low";
    rlimit raised = limit;
    raised.rlim_cur = std::max<rlim_t>(limit.rlim_cur, kHigh + 100);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    // Every number up to kHigh taken, so that the channel's sockets come above; the numbers
    // and the limit are given back however the test ends.
    std::vector<int> fillers;
    const ScopeExit restore([&] {
        for (int fd : fillers)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &limit);
    });
    for (int fd = ::dup(STDERR_FILENO); fd >= 0; fd = ::dup(STDERR_FILENO)) {
        fillers.push_back(fd);
        if (fd >= kHigh)
            break;
    }

    LoopbackListener silent(0);
    silent.FillAcceptQueue();
    LoopbackListener good;
    const AddressEntry entries[] = {LoopbackEntry(silent.Port()), LoopbackEntry(good.Port())};
    const bool connected = Connect(entries) >= 0;
    const int accepted = good.Accept();
    const std::string hello = "hello\n";
    const bool sent = ::write(accepted, hello.data(), hello.size()) == static_cast<ssize_t>(hello.size());
    const wxString line = channel.ReadLine(false);
    ::close(accepted);

    ASSERT_TRUE(connected) << channel.LastError();
    EXPECT_GT(channel.Socket(), 1023);
    EXPECT_TRUE(sent);
    EXPECT_EQ(line, "hello");
}

TEST_F(ParallelConnectTest, CancellationRecordsNothing)
{
    LoopbackListener silent(0);
    silent.FillAcceptQueue();
    const AddressEntry entries[] = {LoopbackEntry(silent.Port())};
    // The cancellation comes once the connect has started and hangs at the full queue.
    bool attempted = false;
    std::thread cancel([this, &attempted, port = silent.Port()] {
        attempted = WaitFor("connect attempt", kAttemptSeconds, [port] { return ConnectPendingTo(port); });
        task.cancelled = true;
    });
    EXPECT_EQ(Connect(entries), -1);
    cancel.join();
    EXPECT_TRUE(attempted);
    EXPECT_TRUE(channel.LastError().empty());
    EXPECT_TRUE(task.errors.empty());
}

}  // namespace
