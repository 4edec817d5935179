// SPDX-License-Identifier: MIT
#include "NetTestSupport.h"
#include "support/LogCapture.h"
#include "support/OwnedPool.h"
#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "support/TcpTable.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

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

class QuickConnectTest : public testing::Test {
protected:
    RecordingTask task;
    PlainChannel channel{&task, "test channel"};
    LogCapture log;
};

TEST_F(QuickConnectTest, SilentFirstEntryLetsTheSecondWinAfterOneSecond)
{
    LoopbackListener silent(0);
    silent.FillAcceptQueue();
    LoopbackListener good;
    const AddressEntry entries[] = {LoopbackEntry(silent.Port()), LoopbackEntry(good.Port())};
    ASSERT_TRUE(channel.QuickConnect("srv:1", entries, 2)) << channel.LastError();
    EXPECT_TRUE(channel.Flags() & ByteChannel::IO_CONNECTED);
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

TEST_F(QuickConnectTest, RefusalStartsTheNextEntryAtOnce)
{
    LoopbackListener good;
    const ClosedLoopbackPort closed;
    const AddressEntry entries[] = {LoopbackEntry(closed.Port()), LoopbackEntry(good.Port())};
    ASSERT_TRUE(channel.QuickConnect("srv:1", entries, 2)) << channel.LastError();
    EXPECT_EQ(FindLine(log.Lines(), "select rc 0/0"), -1) << log.Text();
}

TEST_F(QuickConnectTest, FailuresAreServerErrors)
{
    const ClosedLoopbackPort closed[2];
    const AddressEntry refused[] = {LoopbackEntry(closed[0].Port()), LoopbackEntry(closed[1].Port())};
    const struct {
        const AddressEntry* entries;
        unsigned count;
        const char* message;
    } cases[] = {
        {refused, 2, "Unable to connect to srv.example:4433: connection refused"},
        {nullptr, 0, "No address to connect to"},
    };
    for (const auto& c : cases) {
        RecordingTask owner;
        PlainChannel plain(&owner);
        EXPECT_FALSE(plain.QuickConnect("srv.example:4433", c.entries, c.count));
        EXPECT_EQ(plain.LastError(), c.message);
        ASSERT_EQ(owner.errors.size(), 1u);
        EXPECT_EQ(owner.errors[0].first, kErrorServer);
        EXPECT_EQ(owner.errors[0].second, c.message);
        EXPECT_EQ(plain.Socket(), -1);
    }
}

// A descriptor number above 1023 (an agent with many files open) is waited on like any other:
// a fixed-size descriptor set could not even hold it.
TEST_F(QuickConnectTest, DescriptorsAbove1023AreWaitedOn)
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
    const bool connected = channel.QuickConnect("srv:1", entries, 2);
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

TEST_F(QuickConnectTest, CancellationRecordsNothing)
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
    EXPECT_FALSE(channel.QuickConnect("srv:1", entries, 1));
    cancel.join();
    EXPECT_TRUE(attempted);
    EXPECT_TRUE(channel.LastError().empty());
    EXPECT_TRUE(task.errors.empty());
}

class ChannelTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto [mine, theirs] = SocketPair();
        channel.Adopt(mine);
        peer = theirs;
    }
    void TearDown() override
    {
        if (peer >= 0)
            ::close(peer);
    }
    void PeerSends(const std::string& bytes) { ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }

    RecordingTask task;
    PlainChannel channel{&task};
    int peer = -1;
    LogCapture log;
};

TEST_F(ChannelTest, ReadLineEndings)
{
    PeerSends("abc\r\nabc\n\r\nx\r\ny\n+200 last");
    EXPECT_EQ(channel.ReadLine(false), "abc");
    EXPECT_EQ(channel.ReadLine(false), "abc");
    EXPECT_EQ(channel.ReadLine(false), "");
    EXPECT_TRUE(channel.Flags() & ByteChannel::IO_OPEN) << "an empty line is not a failure";
    EXPECT_EQ(channel.ReadLine(true), "x\r\n");
    EXPECT_EQ(channel.ReadLine(true), "y\n");
    EXPECT_EQ(channel.InputLength(), 9u);
}

TEST_F(ChannelTest, PeerCloseIsALocalErrorNamingRecv)
{
    PeerSends("partial");
    ::close(peer);
    peer = -1;
    EXPECT_EQ(channel.ReadLine(false), "");
    EXPECT_FALSE(channel.Flags() & ByteChannel::IO_OPEN);
    EXPECT_EQ(channel.LastError(), "The task test channel has been closed (recv)");
    ASSERT_EQ(task.errors.size(), 1u);
    EXPECT_EQ(task.errors[0].first, kErrorLocal);
    EXPECT_TRUE(log.Contains("IOError: The task test channel has been closed (recv) [1]"));
}

TEST_F(ChannelTest, FirstErrorIsKept)
{
    ::close(peer);
    peer = -1;
    EXPECT_FALSE(channel.WaitForRead() && channel.FillInput(0));
    const wxString first = channel.LastError();
    EXPECT_FALSE(channel.WaitForRead());  // no socket any more: keep-first path
    EXPECT_EQ(channel.LastError(), first);
    EXPECT_EQ(task.errors.size(), 1u);
}

TEST_F(ChannelTest, QuietChannelRecordsButDoesNotReport)
{
    channel.SetQuiet(true);
    SecureBuffer empty(1);
    EXPECT_FALSE(channel.Consume(empty, nullptr, 1));
    EXPECT_EQ(channel.LastError(), "Invalid access to internal buffer for test channel");
    EXPECT_TRUE(task.errors.empty());
}

TEST_F(ChannelTest, PartialWriteKeepsTheRestUntilFlush)
{
    int small = 4096;
    setsockopt(channel.Socket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string data(4 * 1024 * 1024, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(channel.Write(data.data(), data.size()));
    EXPECT_GT(channel.PendingLength(), 0u);
    EXPECT_TRUE(channel.Flags() & ByteChannel::IO_WANT_WRITE);
    std::string received;
    std::thread reader([&] {
        char buffer[65536];
        while (received.size() < data.size()) {
            const ssize_t n = ::read(peer, buffer, sizeof buffer);
            if (n <= 0)
                break;
            received.append(buffer, static_cast<size_t>(n));
        }
    });
    EXPECT_TRUE(channel.Flush());
    reader.join();
    EXPECT_EQ(channel.PendingLength(), 0u);
    EXPECT_FALSE(channel.Flags() & ByteChannel::IO_WANT_WRITE);
    EXPECT_TRUE(received == data) << "output order or content changed";
}

// Both buffers of a channel hold secrets at times: credentials on their way out, a reply on its
// way in. The storage they give back, as they grow and when the channel goes, keeps none of it.
TEST(ChannelBuffers, StorageGivenBackKeepsNoByteOfWhatPassed)
{
    OwnedPool pool(16 * 1024 * 1024);
    const std::string mark = "secret-7Hq2";
    std::string line, output;
    while (line.size() < 3000)
        line += mark;
    while (output.size() < 1024 * 1024)
        output += mark;
    size_t heldBack = 0;
    {
        RecordingTask task;
        PlainChannel channel{&task};
        auto [mine, theirs] = SocketPair();
        channel.Adopt(mine);
        int small = 4096;
        setsockopt(mine, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

        const std::string sent = line + "\n";
        ASSERT_EQ(::write(theirs, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
        EXPECT_EQ(channel.ReadLine(false), wxString(line));

        ASSERT_TRUE(channel.Write(output.data(), output.size()));
        heldBack = channel.PendingLength();
        std::thread reader([&, peer = theirs] {
            char buffer[65536];
            for (size_t taken = 0; taken < output.size();) {
                const ssize_t n = ::read(peer, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                taken += static_cast<size_t>(n);
            }
        });
        EXPECT_TRUE(channel.Flush());
        reader.join();
        ::close(theirs);
    }
    ASSERT_GT(heldBack, line.size()) << "the socket took the whole output at once";
    const auto& blocks = pool.Blocks();
    for (const size_t needed : {line.size(), heldBack}) {
        EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [&](const auto& b) { return b.size >= needed; }))
            << "no wiping storage of " << needed << " bytes: the buffer lives elsewhere";
    }
    for (const auto& block : blocks)
        EXPECT_TRUE(block.released) << "block of " << block.size << " bytes still held";
    EXPECT_FALSE(pool.Holds(mark));
}

TEST_F(ChannelTest, ReadToStreamCopiesExactlyAndReportsProgress)
{
    std::string payload(40000, 'p');
    payload[0] = 'A';
    payload.back() = 'Z';
    std::thread writer([&] {
        for (size_t sent = 0; sent < payload.size(); sent += 7000) {
            PeerSends(payload.substr(sent, 7000));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        PeerSends("+200 next reply\n");
    });
    wxMemoryOutputStream out;
    EXPECT_TRUE(channel.ReadToStream(out, payload.size()));
    writer.join();
    std::string copied(out.GetLength(), '\0');
    out.CopyTo(copied.data(), copied.size());
    EXPECT_TRUE(copied == payload);
    EXPECT_EQ(channel.received, payload.size());
    EXPECT_EQ(channel.ReadLine(false), "+200 next reply");
}

TEST_F(ChannelTest, WriteNeedsAnOpenChannel)
{
    PlainChannel closed(&task);
    EXPECT_FALSE(closed.Write("x", 1));
    EXPECT_FALSE(closed.WaitForRead());
    EXPECT_EQ(closed.LastError(), "test channel is not connected");
    wxMemoryOutputStream out;
    EXPECT_FALSE(closed.ReadToStream(out, 10));
}

}  // namespace
