// SPDX-License-Identifier: MIT
#include "NetTestSupport.h"
#include "support/LogCapture.h"
#include "support/OwnedPool.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {

// Each test gets a channel that has adopted one end of a socket pair. The test writes raw bytes
// into the other end.
class ChannelTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto [mine, theirs] = SocketPair();
        AdoptSocket(channel, mine);
        peer = theirs;
    }
    // Tests that close the peer themselves set it to -1, so it is not closed a second time here.
    void TearDown() override
    {
        if (peer >= 0)
            ::close(peer);
    }
    // A single write must take every byte. A failure only returns from this helper, so the calling
    // test keeps running.
    void PeerSends(const std::string& bytes) { ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }

    RecordingTask task;
    // The name given here appears in the error texts the tests compare.
    ByteChannel channel{&task, "test channel"};
    int peer = -1;
    LogCapture log;
};

TEST_F(ChannelTest, ReadLineEndings)
{
    // The input mixes CRLF, bare LF, an empty CRLF line and a final line with no ending at all.
    PeerSends("abc\r\nabc\n\r\nx\r\ny\n+200 last");
    // With false the line ending is stripped; with true it is kept as received.
    EXPECT_EQ(channel.ReadLine(false), "abc");
    EXPECT_EQ(channel.ReadLine(false), "abc");
    EXPECT_EQ(channel.ReadLine(false), "");
    EXPECT_TRUE(channel.IsOpen()) << "an empty line is not a failure";
    EXPECT_EQ(channel.ReadLine(true), "x\r\n");
    EXPECT_EQ(channel.ReadLine(true), "y\n");
    // The 9 bytes of "+200 last" stay buffered, because a line without an ending is never
    // returned.
    EXPECT_EQ(channel.InputLength(), 9u);
}

TEST_F(ChannelTest, PeerCloseIsALocalErrorNamingRecv)
{
    PeerSends("partial");
    ::close(peer);
    peer = -1;
    // The unfinished "partial" is not handed out as a line. The read returns empty and the channel
    // closes instead.
    EXPECT_EQ(channel.ReadLine(false), "");
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_EQ(channel.LastError(), "The task test channel has been closed (recv)");
    ASSERT_EQ(task.errors.size(), 1u);
    EXPECT_EQ(task.errors[0].first, ErrorClass::Local);
    // The error also reaches the log with an "IOError: " prefix.
    EXPECT_TRUE(log.Contains("IOError: The task test channel has been closed (recv) [1]"));
}

TEST_F(ChannelTest, FirstErrorIsKept)
{
    ::close(peer);
    peer = -1;
    // The && short-circuits, so FillInput runs only if WaitForRead reports data.
    EXPECT_FALSE(channel.WaitForRead() && channel.FillInput(0));
    const wxString first = channel.LastError();
    // A second failure on the closed channel neither replaces the recorded text nor reports to the
    // task again.
    EXPECT_FALSE(channel.WaitForRead());  // no socket any more: keep-first path
    EXPECT_EQ(channel.LastError(), first);
    EXPECT_EQ(task.errors.size(), 1u);
}

// In quiet mode the error text is still kept in LastError, but nothing is passed to the task.
TEST_F(ChannelTest, QuietChannelRecordsButDoesNotReport)
{
    channel.SetQuiet(true);
    SecureBuffer empty(1);
    // Asking to copy one byte into a null target counts as invalid access to the buffer.
    EXPECT_FALSE(channel.Consume(empty, nullptr, 1));
    EXPECT_EQ(channel.LastError(), "Invalid access to internal buffer for test channel");
    EXPECT_TRUE(task.errors.empty());
}

TEST_F(ChannelTest, PartialWriteKeepsTheRestUntilFlush)
{
    int small = 4096;
    // Shrinking the send buffer to 4096 bytes means the 4 MiB write cannot be taken at once. The
    // remainder stays pending inside the channel.
    setsockopt(channel.Socket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string data(4 * 1024 * 1024, '\0');
    // The i * 7 pattern makes any reordering or dropped chunk visible, which an all-zero payload
    // would hide.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(channel.Write(data.data(), data.size()));
    EXPECT_GT(channel.PendingLength(), 0u);
    std::string received;
    // The reader drains the peer at the same time. Without it, Flush would block once both socket
    // buffers are full.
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
    // The comparison uses == inside EXPECT_TRUE, so a failure prints the message instead of 4 MiB
    // of bytes.
    EXPECT_TRUE(received == data) << "output order or content changed";
}

// Both buffers of a channel hold secrets at times: credentials on their way out, a reply on its
// way in. The storage they give back, as they grow and when the channel goes, keeps none of it.
TEST(ChannelBuffers, StorageGivenBackKeepsNoByteOfWhatPassed)
{
    // Buffers are expected to take their storage from this pool. The pool's record of blocks,
    // their sizes and whether each was released is checked after the channel is gone.
    OwnedPool pool(16 * 1024 * 1024);
    const std::string mark = "secret-7Hq2";
    std::string line, output;
    // The incoming line and the outgoing data are built only from the mark, so any byte of them
    // left in storage can be searched for.
    while (line.size() < 3000)
        line += mark;
    while (output.size() < 1024 * 1024)
        output += mark;
    // Declared outside the inner block so the value survives the channel's destruction.
    size_t heldBack = 0;
    {
        // The channel and its socket end live only in this block. Its end gives the buffers back
        // before the pool is inspected.
        RecordingTask task;
        ByteChannel channel{&task, "test channel"};
        auto [mine, theirs] = SocketPair();
        AdoptSocket(channel, mine);
        int small = 4096;
        setsockopt(mine, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

        const std::string sent = line + "\n";
        ASSERT_EQ(::write(theirs, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
        // The 3000-plus-byte line passes through the input buffer on its way in.
        EXPECT_EQ(channel.ReadLine(false), wxString(line));

        ASSERT_TRUE(channel.Write(output.data(), output.size()));
        // This records how much output the channel had to keep after the socket took what it
        // could.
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
    // The held-back amount must exceed the line's size. Otherwise the output buffer would not be
    // shown to need storage of its own.
    ASSERT_GT(heldBack, line.size()) << "the socket took the whole output at once";
    const auto& blocks = pool.Blocks();
    // For each buffer, some pool block must be at least as large as the most that buffer held.
    for (const size_t needed : {line.size(), heldBack}) {
        EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [&](const auto& b) { return b.size >= needed; }))
            << "no wiping storage of " << needed << " bytes: the buffer lives elsewhere";
    }
    for (const auto& block : blocks)
        EXPECT_TRUE(block.released) << "block of " << block.size << " bytes still held";
    // No byte pattern of the mark may remain in any pool storage once everything is released.
    EXPECT_FALSE(pool.Holds(mark));
}

TEST_F(ChannelTest, ReadToStreamCopiesExactlyAndReportsProgress)
{
    std::string payload(40000, 'p');
    payload[0] = 'A';
    payload.back() = 'Z';
    std::thread writer([&] {
        // The payload is sent in 7000-byte pieces with 5 ms pauses, so it arrives over several
        // reads. For 40000 bytes that makes five full pieces and a last one of 5000.
        for (size_t sent = 0; sent < payload.size(); sent += 7000) {
            PeerSends(payload.substr(sent, 7000));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        PeerSends("+200 next reply\n");
    });
    size_t received = 0;
    channel.OnChunkReceived([&](size_t count) { received += count; });
    wxMemoryOutputStream out;
    // Exactly the payload's length is requested, so the reply line sent right after must stay
    // unread for ReadLine below.
    EXPECT_TRUE(channel.ReadToStream(out, payload.size()));
    writer.join();
    std::string copied(out.GetLength(), '\0');
    out.CopyTo(copied.data(), copied.size());
    EXPECT_TRUE(copied == payload);
    // The sizes passed to the progress callback must add up to the number of bytes copied.
    EXPECT_EQ(received, payload.size());
    EXPECT_EQ(channel.ReadLine(false), "+200 next reply");
}

TEST_F(ChannelTest, WriteNeedsAnOpenChannel)
{
    // This second channel never gets a socket, so every operation on it fails with the "not
    // connected" text.
    ByteChannel closed(&task, "test channel");
    EXPECT_FALSE(closed.Write("x", 1));
    EXPECT_FALSE(closed.WaitForRead());
    EXPECT_EQ(closed.LastError(), "test channel is not connected");
    wxMemoryOutputStream out;
    EXPECT_FALSE(closed.ReadToStream(out, 10));
}

}  // namespace
