// SPDX-License-Identifier: MIT
// The generic commands over one exchange each: the codes each accepts, what it hands back, and
// what it reports otherwise.
#include "ProtoTestSupport.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <functional>
#include <string>

namespace {

// One exchange. The server writes reply, run issues the command, and the test compares the
// returned flag, the bytes the client sent, the result text and LastError. An empty error means no
// report is expected, and then the connection must stay open.
struct CommandCase {
    const char* name;
    std::function<bool(PeerProto&, std::string&)> run;  // the second argument takes the result
    std::string reply;
    bool ok;
    const char* sent;
    const char* result;
    const char* error;
};

// Copies exactly GetDataLen bytes, so embedded zero bytes survive.
std::string Bytes(const wxMemoryBuffer& buffer)
{
    return std::string(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen());
}

bool Get(PeerProto& proto, std::string& result, bool quiet)
{
    wxMemoryBuffer buffer;
    // The buffer starts with "old" so a case shows what Get does to earlier content. In the "+200"
    // case the result is empty, so the old bytes do not survive a successful Get.
    buffer.AppendData("old", 3);
    const bool ok = proto->Get("KW-CONFIG", buffer, quiet);
    result = Bytes(buffer);
    return ok;
}

bool GetToStream(PeerProto& proto, std::string& result)
{
    wxMemoryOutputStream stream;
    wxString digest;
    const bool ok = proto->GetToStream("PACKAGE a b.zip", stream, &digest);
    // Joins the streamed length and the digest, for example "3 MD5:d41d" for a 3-byte block
    // answered with +205.
    result = std::to_string(stream.GetLength()) + " " + digest.utf8_string();
    return ok;
}

bool Feat(PeerProto& proto, std::string& result)
{
    const bool ok = proto->Feat("PLATFORM-X");
    // Each feature is bracketed so that split points are visible. "X Y" stays one feature because
    // the reply separates features by commas only.
    for (const wxString& feature : proto->ServerFeatures())
        result += "[" + feature.utf8_string() + "]";
    // The lookup is case-sensitive: "tn-scheme" in a reply does not match "TN-SCHEME".
    result += proto->HasServerFeature("TN-CONFIG") ? " has" : " lacks";
    return ok;
}

const auto kGet = [](PeerProto& p, std::string& r) { return Get(p, r, false); };
const auto kGetQuiet = [](PeerProto& p, std::string& r) { return Get(p, r, true); };
// The third argument decides whether a refusal is reported. In the cases, true reports and closes
// the connection, while false fails silently.
const auto kSetReported = [](PeerProto& p, std::string&) { return p->Set("STRUCT-FORMAT", "JSON", true); };
const auto kSetQuiet = [](PeerProto& p, std::string&) { return p->Set("STRUCT-FORMAT", "ZJSON", false); };
const auto kQuit = [](PeerProto& p, std::string&) { return p->Quit(); };

// In "get broken exchange", the block lacks its closing newline. The error is reported even
// through the quiet Get, and the "{}" already read stays in the buffer. "+208" is a digest code
// for packages but a failure for a plain Get.
const CommandCase kCases[] = {
    {"get 200 without data", kGet, "+200\n", true, "GET KW-CONFIG\n", "", ""},
    {"get 205 with data", kGet, ">4\n{\"\"}\n+205\n", true, "GET KW-CONFIG\n", "{\"\"}", ""},
    {"get 203 replaces data", kGet, ">2\n{}\n+203 abc\n", true, "GET KW-CONFIG\n", "abc", ""},
    {"get refused", kGet, "-404 no such thing\n", false, "GET KW-CONFIG\n", "",
     "Unexpected reply code for command GET KW-CONFIG: 404: no such thing"},
    {"get refused quietly", kGetQuiet, "-404 no such thing\n", false, "GET KW-CONFIG\n", "", ""},
    {"get 208 is no document", kGet, "+208 abc\n", false, "GET KW-CONFIG\n", "",
     "Unexpected reply code for command GET KW-CONFIG: 208: abc"},
    {"get broken exchange", kGetQuiet, ">2\n{}x\n+200\n", false, "GET KW-CONFIG\n", "{}",
     "Unexpected error when sending command GET"},
    {"package with md5", GetToStream, ">3\nzip\n+205 d41d\n", true, "GET PACKAGE a b.zip\n", "3 MD5:d41d", ""},
    {"package with sha1", GetToStream, ">3\nzip\n+208 da39\n", true, "GET PACKAGE a b.zip\n", "3 SHA1:da39", ""},
    {"package without digest", GetToStream, ">3\nzip\n+200\n", false, "GET PACKAGE a b.zip\n", "3 ",
     "Unexpected reply code for command GET PACKAGE a b.zip: 200: "},
    {"set accepted", kSetReported, "+200\n", true, "SET STRUCT-FORMAT JSON\n", "", ""},
    {"set refused and reported", kSetReported, "-400 no\n", false, "SET STRUCT-FORMAT JSON\n", "",
     "Unexpected reply code for command SET STRUCT-FORMAT: 400: no"},
    {"set refused quietly", kSetQuiet, "-400 no\n", false, "SET STRUCT-FORMAT ZJSON\n", "", ""},
    {"set 201 is a refusal", kSetQuiet, "+201\n", false, "SET STRUCT-FORMAT ZJSON\n", "", ""},
    {"feat", Feat, "+207 TN-CONFIG,tn-scheme,X Y\n", true, "FEAT PLATFORM-X\n", "[TN-CONFIG][tn-scheme][X Y] has", ""},
    {"feat with other code", Feat, "-400 unknown\n", false, "FEAT PLATFORM-X\n", " lacks", ""},
    {"feat broken exchange", Feat, "+20\n", false, "FEAT PLATFORM-X\n", " lacks", "Invalid KW protocol usage (status/code)"},
    {"quit takes any status", kQuit, "-499 bye\n", true, "QUIT\n", "", ""},
};

class CommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandTest, CodesAndResults)
{
    const CommandCase& c = GetParam();
    RecordingTask task;
    PeerProto proto(&task);
    // The whole reply is queued and the write side shut down before the command runs. The client
    // therefore reads scripted bytes and then end-of-stream, never a blocked wait.
    proto.Reply(c.reply);
    proto.EndReplies();
    std::string result;
    EXPECT_EQ(c.run(proto, result), c.ok);
    EXPECT_EQ(proto.Sent(), c.sent);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(proto->LastError().utf8_string(), c.error);
    // A non-empty expected error is the one sign that a report happened. Exactly one report must
    // then reach the task, and the connection must be closed.
    const bool reported = *c.error != '\0';
    EXPECT_EQ(task.errors.size(), reported ? 1u : 0u);
    EXPECT_EQ(proto->IsOpen(), !reported) << "only a report closes the connection";
}

// Test names may hold only letters, digits and underscores, so "get 200 without data" becomes
// "get_200_without_data".
INSTANTIATE_TEST_SUITE_P(Commands, CommandTest, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
});

TEST(Commands, FeatForgetsTheFeaturesOfTheLastAnswer)
{
    PeerProto proto(nullptr);
    // Both replies are queued up front, one for each Feat call.
    proto.Reply("+207 TN-CONFIG\n-400 no\n");
    ASSERT_TRUE(proto->Feat("A"));
    EXPECT_TRUE(proto->HasServerFeature("TN-CONFIG"));
    EXPECT_FALSE(proto->HasServerFeature("tn-config"));
    // A refused FEAT clears the list from the previous answer instead of keeping it.
    EXPECT_FALSE(proto->Feat("A"));
    EXPECT_TRUE(proto->ServerFeatures().empty());
}

TEST(Commands, TransportMessageStaysFirstAndCancellationAddsNothing)
{
    {
        RecordingTask task;
        PeerProto proto(&task);
        // No reply at all: the read meets end-of-stream. The one report is classed Local, the
        // transport's own failure, not Protocol.
        proto.EndReplies();
        wxMemoryBuffer buffer;
        EXPECT_FALSE(proto->Get("KW-CONFIG", buffer, false));
        ASSERT_EQ(task.errors.size(), 1u);
        EXPECT_EQ(task.errors[0].first, ErrorClass::Local) << task.errors[0].second;
        // Closed now: the next command fails at its first write and adds nothing.
        EXPECT_FALSE(proto->Set("SERVER", "x", true));
        EXPECT_EQ(task.errors.size(), 1u);
    }
    {
        RecordingTask task;
        PeerProto proto(&task);
        // Cancelled before the command starts. The call fails, yet neither a report nor LastError
        // is left behind.
        task.cancelled = true;
        wxMemoryBuffer buffer;
        EXPECT_FALSE(proto->Get("KW-CONFIG", buffer, false));
        EXPECT_TRUE(task.errors.empty());
        EXPECT_TRUE(proto->LastError().empty());
    }
}

}  // namespace
