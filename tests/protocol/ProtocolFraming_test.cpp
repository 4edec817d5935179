// SPDX-License-Identifier: MIT
// One exchange byte for byte: the command the agent sends, each shape of reply a server may
// give, and what the agent makes of it.
#include "ProtoTestSupport.h"

#include "protocol/MemorySink.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <cstring>
#include <string>

namespace {

// The data has a space and a quote, so a case that echoes it shows the bytes travel unquoted.
constexpr char kCommand[] = "CMD x";
constexpr char kOutData[] = "a b'c";
constexpr char kStatusError[] = "Invalid KW protocol usage (status/code)";
constexpr char kSizeError[] = "Invalid KW protocol usage (input data size)";

// withSink passes a sink for incoming blocks, and withOutData passes kOutData for the server's "="
// request. code and text are checked only when ok is set, and sent is what follows the command
// line.
struct FramingCase {
    const char* name;
    std::string reply;
    bool withSink;
    bool withOutData;
    bool ok;
    uint32_t code;        // when ok
    const char* text;     // when ok
    const char* error;    // recorded error; "" for none
    const char* sent;     // the agent's bytes after the command line
    const char* data;     // what reached the sink
};

// Incoming blocks are ">" and a size with no spaces. Outgoing blocks are "> " and a size, so ">
// 5\na b'c\n" is the 5 bytes of kOutData. The size must fit 32 bits: 4294967296 is 2^32 and is
// refused. "missing terminator" and "empty status line" fail with no recorded error. Status text
// is taken as ISO-8859-1 and returned as UTF-8, so \xc9 becomes \xc3\x89. A 70000-byte status line
// is refused.
const FramingCase kCases[] = {
    {"bare status", "+200\n", false, false, true, 200, "", "", "", ""},
    {"status and one space", "+200 \n", false, false, true, 200, "", "", "", ""},
    {"text keeps its leading space", "+200  x\n", false, false, true, 200, " x", "", "", ""},
    {"failure status", "-401 Who are you\n", false, false, true, 401, "Who are you", "", "", ""},
    {"four digits", "+2001\n", false, false, false, 0, "", kStatusError, "", ""},
    {"two digits", "+20\n", false, false, false, 0, "", kStatusError, "", ""},
    {"letter in code", "+2x0\n", false, false, false, 0, "", kStatusError, "", ""},
    {"minus with success code", "-200\n", false, false, false, 0, "", kStatusError, "", ""},
    {"plus with failure code", "+404 text\n", false, false, false, 0, "", kStatusError, "", ""},
    {"other status character", "*200\n", false, false, false, 0, "", kStatusError, "", ""},
    {"second input block", ">0\n\n>\n", true, false, false, 0, "", kStatusError, "", ""},
    {"second output request", "=\n=\n", false, true, false, 0, "", kStatusError, "> 5\na b'c\n", ""},
    {"input after output request", "=\n>1\nx\n\n+200\n", true, true, false, 0, "", kStatusError, "> 5\na b'c\n", ""},
    {"empty input block", ">0\n\n+200\n", true, false, true, 200, "", "", "", ""},
    {"input block", ">2\n{}\n+205 done\n", true, false, true, 205, "done", "", "", "{}"},
    {"space before size", "> 12\n", true, false, false, 0, "", kSizeError, "", ""},
    {"space after size", ">12 \n", true, false, false, 0, "", kSizeError, "", ""},
    {"negative size", ">-12\n", true, false, false, 0, "", kSizeError, "", ""},
    {"size over 32 bits", ">4294967296\n", true, false, false, 0, "", kSizeError, "", ""},
    {"missing size", ">\n", true, false, false, 0, "", kSizeError, "", ""},
    {"missing terminator", ">2\n{}x\n+200\n", true, false, false, 0, "", "", "", "{}"},
    {"input block without sink", ">2\n{}\n+200\n", false, false, false, 0, "", "Unexpected input data in reply", "", ""},
    {"output request without data", "=\n+202\n", false, false, false, 0, "", "Outdata required without input", "", ""},
    {"output data", "=please\n+202 thanks\n", false, true, true, 202, "thanks", "", "> 5\na b'c\n", ""},
    {"input then output", ">1\nz\n=\n+202\n", true, true, true, 202, "", "", "> 5\na b'c\n", "z"},
    {"CR LF line ends", ">2\r\n{}\r\n+205 ok\r\n", true, false, true, 205, "ok", "", "", "{}"},
    {"empty status line", "\n+200\n", false, false, false, 0, "", "", "", ""},
    {"ISO-8859-1 status text", "-401 \xc9" "chec\n", false, false, true, 401, "\xc3\x89" "chec", "", "", ""},
    {"line over 64 KiB", "+200 " + std::string(70000, 'x') + "\n", false, false, false, 0, "", kStatusError, "", ""},
};

class FramingTest : public testing::TestWithParam<FramingCase> {};

TEST_P(FramingTest, ReplyShapes)
{
    const FramingCase& c = GetParam();
    RecordingTask task;
    PeerProto proto(&task);
    proto.Reply(c.reply);
    proto.EndReplies();

    wxMemoryBuffer received;
    MemorySink sink(received);
    const std::string outBytes = kOutData;
    const OutputData outData(reinterpret_cast<const unsigned char*>(outBytes.data()), outBytes.size());
    uint32_t code = 0;
    // The text starts non-empty, so a successful bare status proves it was overwritten with "".
    wxString text = "untouched";
    const bool ok = proto->SendCommand(kCommand, &code, &text, c.withSink ? &sink : nullptr,
                                      c.withOutData ? &outData : nullptr, c.withSink ? &sink : nullptr);

    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(text.utf8_string(), c.text);
    }
    EXPECT_EQ(proto->LastError().utf8_string(), c.error);
    // Every recorded framing error is classed Protocol and leaves the connection closed.
    if (*c.error != '\0') {
        ASSERT_EQ(task.errors.size(), 1u);
        EXPECT_EQ(task.errors[0].first, ErrorClass::Protocol);
        EXPECT_FALSE(proto->IsOpen()) << "a protocol violation closes the connection";
    }
    // The command line always goes out first, even when the reply is later rejected.
    EXPECT_EQ(proto.Sent(), std::string(kCommand) + "\n" + c.sent);
    EXPECT_EQ(std::string(static_cast<const char*>(received.GetData()), received.GetDataLen()), c.data);
}

INSTANTIATE_TEST_SUITE_P(Framing, FramingTest, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
});

// Also: the block leaves in one write. In pieces, every piece after the first waits for the
// server's delayed acknowledgement of the one before (40 ms on Linux).
TEST(Framing, OutputDataIsCountedInTheLogButNeverShown)
{
    LogCapture log;
    PeerProto proto(nullptr);
    proto.Reply("=\n+202\n");
    const std::string secret = "pa ss'word";
    const OutputData outData(reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    ASSERT_TRUE(proto->SendCommand("AUTH", nullptr, nullptr, nullptr, &outData));
    // There are exactly two sends: the command line, then the header and all 10 bytes together, as
    // one write.
    EXPECT_EQ(proto.writes, (std::vector<std::string>{"AUTH\n", "> 10\npa ss'word\n"}));
    EXPECT_TRUE(log.Contains(">> AUTH")) << log.Text();
    EXPECT_TRUE(log.Contains(">> > 10")) << log.Text();
    // The log shows the header and a byte count in place of the data, and the password text never
    // appears.
    EXPECT_TRUE(log.Contains(">> ... 10 bytes...")) << log.Text();
    EXPECT_TRUE(log.Contains("st:+ code:202 status:")) << log.Text();
    EXPECT_EQ(log.Text().find("pa ss"), std::string::npos) << log.Text();
}

TEST(Framing, ChallengeAnswersOnTheCommandLineAreMaskedInTheLog)
{
    LogCapture log;
    PeerProto proto(nullptr);
    proto.Reply("+202\n");
    // Both the quoted user and the quoted password on the AUTH line are hidden from the log.
    ASSERT_TRUE(proto->SendCommand("AUTH SIMPLE-PLAIN 'ann smith' 'sec ret'"));
    EXPECT_EQ(log.Text().find("sec ret"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("ann smith"), std::string::npos) << log.Text();
}

TEST(Framing, ByteProgressIsReportedOnlyWhenThePercentageChanges)
{
    // The block spans more than three chunks, so it is read in several pieces and progress can be
    // reported several times.
    constexpr size_t kBlock = 3 * ByteChannel::kChunkBytes + 100;
    PeerProto proto(nullptr);
    proto.Reply(">" + std::to_string(kBlock) + "\n" + std::string(kBlock, 'p') + "\n+208 abc\n");
    proto->EnableProgress(true);
    // The total is twice the block, so after the single block the last percentage is 50.
    proto->StartProgress(2 * kBlock);
    wxMemoryOutputStream sink;
    wxString digest;
    ASSERT_TRUE(proto->GetToStream("PACKAGE p->zip", sink, &digest));
    EXPECT_EQ(digest, "SHA1:abc");
    EXPECT_EQ(sink.GetLength(), static_cast<wxFileOffset>(kBlock));
    ASSERT_FALSE(proto.progress.empty());
    // Strictly rising values mean no percentage is reported twice.
    for (size_t i = 1; i < proto.progress.size(); ++i)
        EXPECT_LT(proto.progress[i - 1], proto.progress[i]);
    EXPECT_EQ(proto.progress.back(), 50);

    // Bytes outside an input block, or with progress off, count for nothing.
    proto.progress.clear();
    // Progress is switched off while the earlier total still stands. Reading a block must then
    // report nothing.
    proto->EnableProgress(false);
    proto.Reply(">3\nabc\n+208 d\n");
    ASSERT_TRUE(proto->GetToStream("PACKAGE q.zip", sink, &digest));
    EXPECT_TRUE(proto.progress.empty());
}

// Runs of several packages can add up to more than 4 GiB; the percentage still follows the bytes.
TEST(Framing, ProgressBeyondFourGibibytes)
{
    constexpr uint64_t kGiB = uint64_t{1} << 30;
    PeerProto proto(nullptr);
    proto->SetProgressActive(true);
    // 6 GiB does not fit in 32 bits. The expected values are 3/6 giving 50, 5/6 giving 83 (83.3
    // truncated) and 6/6 giving 100.
    proto->StartProgress(6 * kGiB);
    for (const uint64_t done : {3 * kGiB, 5 * kGiB, 6 * kGiB})
        proto->UpdateProgress(done);
    EXPECT_EQ(proto.progress, (std::vector<int>{50, 83, 100}));
}

TEST(MemorySink, AnnouncedSizeReservesOnlyUpToTheBoundAndGrowsWithTheBytes)
{
    wxMemoryBuffer buffer;
    MemorySink sink(buffer);
    // An announced size of UINT32_MAX reserves at most kMaxReserveBytes, plus up to 4096 bytes of
    // allocation slack.
    sink.Reserve(UINT32_MAX);
    EXPECT_LE(buffer.GetBufSize(), MemorySink::kMaxReserveBytes + 4096);

    const std::string bytes(3 * 1024 * 1024, 'q');
    wxMemoryBuffer small;
    MemorySink smallSink(small);
    // Reserving 10 bytes and then writing 3 MiB must grow the buffer and keep every byte in order.
    smallSink.Reserve(10);
    smallSink.Write(bytes.data(), bytes.size());
    ASSERT_EQ(small.GetDataLen(), bytes.size());
    EXPECT_EQ(std::string(static_cast<const char*>(small.GetData()), small.GetDataLen()), bytes);
}

TEST(Framing, HugeAnnouncedBlockDoesNotReserveItsSize)
{
    RecordingTask task;
    PeerProto proto(&task);
    // The header announces 4294967295 bytes, but only 16 follow before end-of-stream.
    proto.Reply(">4294967295\nonly a few bytes");
    proto.EndReplies();
    wxMemoryBuffer buffer;
    EXPECT_FALSE(proto->Get("KW-CONFIG", buffer, false));
    EXPECT_LE(buffer.GetBufSize(), MemorySink::kMaxReserveBytes + 4096);
    // The bytes that did arrive stay in the buffer.
    EXPECT_EQ(buffer.GetDataLen(), strlen("only a few bytes"));
    ASSERT_EQ(task.errors.size(), 1u) << "the transport's message stays the one the user sees";
    // The break is end-of-stream from the transport, so the single report is Local rather than a
    // framing error.
    EXPECT_EQ(task.errors[0].first, ErrorClass::Local);
}

}  // namespace
