// SPDX-License-Identifier: MIT
// The framing a browser speaks with its native messaging host, read from scripted byte streams.
#include "engines/NativeMessageFraming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Copies the 32-bit length in the host's byte order, so each expected stream below assumes a
// little-endian host; for example, 2 becomes the bytes 02 00 00 00.
std::string Length(uint32_t length)
{
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

std::string Framed(const std::string& body)
{
    // Prefixes the body with its size in bytes. Framed("[1]") is 03 00 00 00 followed by the three
    // characters.
    return Length(static_cast<uint32_t>(body.size())) + body;
}

// Every read until one that is no message, as "message <json>" or the result's name.
std::vector<std::string> ReadAll(std::istream& in)
{
    std::vector<std::string> reads;
    for (;;) {
        // Each call consumes one frame. A kMessage result loops for the next frame, and every
        // other result ends the list.
        const NativeMessage message = ReadNativeMessage(in);
        switch (message.result) {
        case NativeRead::kMessage:
            reads.push_back("message " + message.value.dump());
            continue;
        case NativeRead::kEnd:
            reads.push_back("end");
            // This break leaves only the switch. The return after it stops the loop for every
            // result except kMessage.
            break;
        case NativeRead::kTruncated:
            reads.push_back("truncated");
            break;
        case NativeRead::kTooLong:
            // The length read from the prefix is reported, so a refused frame can be checked by
            // its size.
            reads.push_back("too long " + std::to_string(message.length));
            break;
        case NativeRead::kNotJson:
            reads.push_back("not JSON");
            break;
        }
        return reads;
    }
}

TEST(NativeMessageFraming, StreamsReadMessageByMessage)
{
    // The longest message accepted: a JSON string that fills the limit.
    const std::string longest = "\"" + std::string(kMaxNativeMessageBytes - 2, 'a') + "\"";
    // "one byte too long" expects 65537 because it is kMaxNativeMessageBytes + 1 as this test
    // assumes the limit. "GET " read as a little-endian length is 0x20544547, which is 542393671.
    // The "cut in the length" case leaves two of the four prefix bytes, which gives truncated
    // rather than end.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> reads;
    } cases[] = {
        {"nothing", "", {"end"}},
        {"two messages", Framed(R"({"url":"https://a.example/","tab":7})") + Framed("[1]"),
         {R"(message {"tab":7,"url":"https://a.example/"})", "message [1]", "end"}},
        {"the longest", Framed(longest), {"message " + longest, "end"}},
        {"one byte too long", Length(kMaxNativeMessageBytes + 1) + longest + "x", {"too long 65537"}},
        {"a length from a stream that is not framed", "GET / HTTP/1.1\r\n", {"too long 542393671"}},
        {"cut in the length", Framed("{}") + std::string("\x02\x00", 2), {"message {}", "truncated"}},
        {"cut in the body", Length(10) + "{\"url\":", {"truncated"}},
        {"not JSON", Framed("{url: 1}"), {"not JSON"}},
        {"bytes after the value", Framed("{} {}"), {"not JSON"}},
        {"not UTF-8", Framed("{\"url\":\"\xc3\x28\"}"), {"not JSON"}},
        {"empty body", Framed(""), {"not JSON"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reads from a fresh stream, so no case sees bytes left over by another.
        std::istringstream in(c.bytes);
        EXPECT_EQ(ReadAll(in), c.reads);
    }
}

// A length over the limit is refused before the body is read: nothing of it is consumed.
TEST(NativeMessageFraming, TooLongIsRefusedBeforeTheBody)
{
    // A length of 2^31 is far over the limit. The four bytes of "body" would not satisfy it
    // anyway.
    std::istringstream in(Length(1u << 31) + "body");
    EXPECT_EQ(ReadNativeMessage(in).result, NativeRead::kTooLong);
    // A position of 4 means only the prefix was consumed.
    EXPECT_EQ(in.tellg(), 4);
}

TEST(NativeMessageFraming, AnswersAreFramedAndBounded)
{
    std::stringstream stream;
    const nlohmann::json answer = {{"decision", "stay"}, {"url", "https://a.example/ä"}};
    ASSERT_TRUE(WriteNativeMessage(stream, answer));
    // The length counts UTF-8 bytes, so the two-byte "ä" adds 2, not 1.
    EXPECT_EQ(stream.str(), Framed(answer.dump()));
    const NativeMessage read = ReadNativeMessage(stream);
    EXPECT_EQ(read.result, NativeRead::kMessage);
    EXPECT_EQ(read.value, answer);

    std::ostringstream out;
    // A JSON string of kMaxNativeAnswerBytes letters dumps with two quotes, which makes it 2 bytes
    // over the limit.
    EXPECT_FALSE(WriteNativeMessage(out, std::string(kMaxNativeAnswerBytes, 'a')));
    EXPECT_TRUE(out.str().empty()) << "nothing of an answer over the limit is written";
}

}  // namespace
