// SPDX-License-Identifier: MIT
// The real corvane-devserver driven over TLS by an in-process client.
#include "support/DevServerHarness.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <signal.h>

#include <string>
#include <thread>
#include <vector>

namespace {

void Greet(TlsClient& client)
{
    // Only the four-character status is checked, since the greeting's text may vary.
    ASSERT_EQ(client.Command("HELLO KW/1.0 Corvane agent version 1.1.201201-linux talking").substr(0, 4), "+201");
}

// "AUTH" with the credentials as output data, as the agent sends a login and password.
std::string AuthWithOutputData(TlsClient& client, const std::string& data)
{
    // A bare AUTH must draw "="; otherwise a placeholder that matches no status is returned so the
    // comparison fails visibly.
    if (!client.Send("AUTH\n") || client.ReadLine() != "=")
        return "(no output data request)";
    // The size line counts the data bytes: "SIMPLE-PLAIN bob pw" is 19 bytes, giving "> 19".
    client.Send("> " + std::to_string(data.size()) + "\n" + data + "\n");
    return client.ReadLine();
}

class DevServerSession : public ::testing::Test {
protected:
    TempDir dir;
    // Built from `dir`, which is declared above it and so is constructed first.
    DemoContent content{dir};

    std::unique_ptr<DevServer> Start(std::vector<std::string> extra = {})
    {
        // --content always comes first, ahead of the test's own options.
        extra.insert(extra.begin(), {"--content", content.directory});
        auto server = std::make_unique<DevServer>(dir, extra);
        // EXPECT rather than ASSERT, because a fatal assertion cannot return a value from this
        // helper.
        EXPECT_TRUE(server->Started()) << server->Output();
        return server;
    }
};

TEST_F(DevServerSession, AgentSequenceWithPasswordZjsonAndPackage)
{
    auto server = Start();
    TlsClient client(server->Port());
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.PeerFingerprint(), server->Fingerprint());
    Greet(client);
    EXPECT_EQ(client.Command("SET SERVER localhost:8443"), "+200");
    EXPECT_EQ(client.Command("SET STRUCT-FORMAT ZJSON"), "+200");
    EXPECT_EQ(client.Command("FEAT PLATFORM-LINUX-6.1,ARCH-64,TN-CONFIG"),
              "+207 TN-CONFIG,TN-SCHEME,TN-BINARYPATCH,TN-MULTIWORKER,TN-FILESUBSTITUTION");
    // Configuration is refused before login, and a wrong password doesn't log the user in.
    EXPECT_EQ(client.Command("GET KW-CONFIG"), "-403 Not authenticated");
    EXPECT_EQ(AuthWithOutputData(client, "SIMPLE-PLAIN 'ann smith' wrong"), "-401 Authentication failed");
    EXPECT_EQ(AuthWithOutputData(client, "SIMPLE-PLAIN 'ann smith' 'it''s secret'"), "+202 Welcome ann smith");

    std::string data;
    EXPECT_EQ(client.Command("GET KW-CONFIG", &data), "+205 Configuration");
    // The first byte of a zlib stream is 0x78, so ZJSON here means zlib-compressed JSON.
    EXPECT_EQ(static_cast<unsigned char>(data[0]), 0x78) << "zlib header";
    EXPECT_EQ(Inflate(data), content.document);
    // A package reply carries the SHA-1 of its bytes in hex after +208.
    EXPECT_EQ(client.Command("GET PACKAGE 'tools kit.zip'", &data), "+208 " + Sha1Hex(content.package));
    EXPECT_EQ(data, content.package);
    // A name that climbs out of the content directory is refused before any lookup.
    EXPECT_EQ(client.Command("GET PACKAGE ../users.json"), "-404 Invalid package name");
    EXPECT_EQ(client.Command("GET PACKAGE missing.zip"), "-404 No such package");
    EXPECT_EQ(client.Command("QUIT"), "+200 Bye");
    // After QUIT the server closes with nothing further to read.
    EXPECT_EQ(client.ReadToEnd(), "");

    const ProcessResult stopped = server->Stop();
    EXPECT_EQ(stopped.exitCode, 0);
    const std::string log = server->Output();
    // The password's word must not reach the log, while package requests are logged with their
    // status.
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_NE(log.find("GET PACKAGE 'tools kit.zip' -> +208"), std::string::npos) << log;
}

TEST_F(DevServerSession, ChallengesAreAnsweredInTurn)
{
    auto server = Start();
    TlsClient client(server->Port());
    Greet(client);
    // An AUTH with arguments fails while no challenge is pending.
    EXPECT_EQ(client.Command("AUTH SIMPLE-PLAIN bob 111"), "-401 Authentication failed") << "no challenge pending";
    // For bob the password leads to two codes in turn, "111" then "2 2", before the welcome.
    EXPECT_EQ(AuthWithOutputData(client, "SIMPLE-PLAIN bob pw"), "-404 First code?");
    EXPECT_EQ(client.Command("AUTH SIMPLE-PLAIN bob 111"), "-404 Second code?");
    EXPECT_EQ(client.Command("AUTH SIMPLE-PLAIN bob '2 2'"), "+202 Welcome bob");
    EXPECT_EQ(client.Command("GET KW-CONFIG").substr(0, 4), "+205");

    // A second connection starts its own challenge round, unaffected by the first.
    TlsClient second(server->Port());
    Greet(second);
    EXPECT_EQ(AuthWithOutputData(second, "SIMPLE-PLAIN bob pw"), "-404 First code?");
    EXPECT_EQ(second.Command("AUTH SIMPLE-PLAIN bob 112"), "-401 Authentication failed");
    // After one wrong code the round is over, so even the right code is refused.
    EXPECT_EQ(second.Command("AUTH SIMPLE-PLAIN bob 111"), "-401 Authentication failed") << "a wrong answer ends the round";
    EXPECT_EQ(second.Command("GET KW-CONFIG"), "-403 Not authenticated");
    EXPECT_EQ(server->Output().find("2 2"), std::string::npos) << "responses stay out of the log";
}

TEST_F(DevServerSession, KerberosTicketWithoutKeytabNeedsOnlyBase64)
{
    auto server = Start();
    TlsClient client(server->Port());
    Greet(client);
    // Without a keytab the ticket only has to be base64; "not*base64" is not.
    EXPECT_EQ(client.Command("AUTH KRB5 HTTP@localhost not*base64"), "-401 Authentication failed");
    // A 10244-character ticket is sent as output data and must stay out of the log.
    const std::string longTicket(10244, 'A');
    EXPECT_EQ(AuthWithOutputData(client, "KRB5 HTTP@localhost " + longTicket).substr(0, 4), "+202");
    EXPECT_EQ(server->Output().find(longTicket.substr(0, 100)), std::string::npos);
}

// Each option or fault changes exactly the reply it names.
TEST_F(DevServerSession, RequestedFaults)
{
    const struct {
        std::vector<std::string> args;
        const char* command;
        const char* expected;
    } cases[] = {
        {{"--feat-400"}, "FEAT X", "-400 No feature negotiation"},
        {{"--no-tn-config", "--features", "TN-CONFIG,TN-SCHEME"}, "FEAT X", "+207 TN-SCHEME"},
        {{"--refuse-zjson"}, "SET STRUCT-FORMAT ZJSON", "-400 Unsupported format ZJSON"},
        {{"--fault", "SET SERVER *=raw:+2001"}, "SET SERVER x", "+2001"},
        {{"--fault", "FEAT*=trickle:1"}, "FEAT X", "+207 TN-CONFIG,TN-SCHEME,TN-BINARYPATCH,TN-MULTIWORKER,TN-FILESUBSTITUTION"},
        {{"--fault", "FEAT*=close-after:3"}, "FEAT X", "+20"},
        {{"--fault", "FEAT*=cut-after:0"}, "FEAT X", ""},
    };
    // Each case gets a fresh server and directory, so only its own option or fault is in play.
    for (const auto& c : cases) {
        TempDir caseDir;
        std::vector<std::string> args = {"--content", content.directory};
        args.insert(args.end(), c.args.begin(), c.args.end());
        DevServer server(caseDir, args);
        ASSERT_TRUE(server.Started()) << server.Output();
        TlsClient client(server.Port());
        Greet(client);
        client.Send(std::string(c.command) + "\n");
        // An expected reply shorter than a status code means the server closes mid-reply: "+20"
        // after 3 bytes, "" after none, so the rest is read to the end instead of as a line.
        const bool closes = std::string(c.expected).size() < 4;
        // The last option names the case in a failure message.
        EXPECT_EQ(closes ? client.ReadToEnd() : client.ReadLine(), c.expected) << c.args.back();
    }
}

TEST_F(DevServerSession, WrongDigestAndMd5AndGzip)
{
    auto server = Start({"--digest", "md5", "--compression", "gzip", "--no-auth", "--fault",
                         "GET PACKAGE *=wrong-digest"});
    TlsClient client(server->Port());
    Greet(client);
    std::string data;
    unsigned char md5[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(content.package.data(), content.package.size(), md5, &length, EVP_md5(), nullptr);
    const std::string reply = client.Command("GET PACKAGE 'tools kit.zip'", &data);
    EXPECT_EQ(data, content.package);
    // "+205 " plus 32 hex digits, the length of a 16-byte MD5 in hex.
    ASSERT_EQ(reply.size(), 5u + 32u) << reply;
    EXPECT_EQ(reply.substr(0, 5), "+205 ");
    char first[3];
    std::snprintf(first, sizeof first, "%02x", md5[0]);
    // Offset 5 holds the first byte's two hex digits, which must match the true MD5.
    EXPECT_EQ(reply.substr(5, 2), first) << "an MD5 digest, its last digit changed";
    char last[3];
    std::snprintf(last, sizeof last, "%02x", md5[length - 1]);
    // Offset 35 is 5 + 30, the last byte's two digits, which the wrong-digest fault changes.
    EXPECT_NE(reply.substr(35, 2), last);

    // bob still goes through both codes here, and only after login does the gzip-compressed
    // configuration come back.
    ASSERT_EQ(AuthWithOutputData(client, "SIMPLE-PLAIN bob pw"), "-404 First code?");
    ASSERT_EQ(client.Command("AUTH SIMPLE-PLAIN bob 111"), "-404 Second code?");
    ASSERT_EQ(client.Command("AUTH SIMPLE-PLAIN bob '2 2'").substr(0, 4), "+202");
    ASSERT_EQ(client.Command("SET STRUCT-FORMAT ZJSON"), "+200");
    client.Command("GET KW-CONFIG", &data);
    // 0x1f is the first byte of a gzip stream.
    EXPECT_EQ(static_cast<unsigned char>(data[0]), 0x1f) << "gzip header";
    EXPECT_EQ(Inflate(data), content.document);
}

TEST_F(DevServerSession, ScriptedRepliesAreSentVerbatim)
{
    WriteFile(dir / "script.txt",
              "@@ # any framing a test needs\n"
              "@@ on HELLO *\n"
              "+201 scripted\r\n"
              "@@ on GET KW-CONFIG\n"
              "@@ data {}\n"
              "+200 x\n"
              "@@ on AUTH\n"
              "=\n"
              "+202\n"
              "@@ on FEAT *\n"
              "@@ raw +20\n"
              "@@ close\n");
    DevServer server(dir, {"--script", dir / "script.txt"});
    ASSERT_TRUE(server.Started()) << server.Output();
    TlsClient client(server.Port());
    // A command that doesn't match the next "@@ on" pattern gets -400 naming the pattern expected.
    EXPECT_EQ(client.Command("GET KW-CONFIG"), "-400 Script expected HELLO *");
    // The reply is sent byte for byte, so the "\r" before the newline stays in the line read.
    EXPECT_EQ(client.Command("HELLO KW/1.0 x"), "+201 scripted\r");
    std::string data;
    EXPECT_EQ(client.Command("GET KW-CONFIG", &data), "+200 x");
    EXPECT_EQ(data, "{}");
    EXPECT_EQ(AuthWithOutputData(client, "SIMPLE-PLAIN a b"), "+202");
    client.Send("FEAT x\n");
    // "@@ raw" sends its text with no newline, and "@@ close" then ends the connection.
    EXPECT_EQ(client.ReadToEnd(), "+20");
}

TEST_F(DevServerSession, BadClientsAreDroppedWhileOthersAreServed)
{
    auto server = Start({"--no-auth"});
    TlsClient steady(server->Port());
    Greet(steady);

    // A line of 40000 bytes draws an error and the connection is closed.
    TlsClient longLine(server->Port());
    longLine.Send(std::string(40000, 'A') + "\n");
    EXPECT_EQ(longLine.ReadLine(), "-400 Command line too long");
    EXPECT_EQ(longLine.ReadToEnd(), "");

    TlsClient badData(server->Port());
    Greet(badData);
    badData.Send("AUTH\n");
    EXPECT_EQ(badData.ReadLine(), "=");
    // Without the space after ">" the data is refused and the client dropped.
    badData.Send(">5\nabcde\n");  // the client's size line needs a space
    EXPECT_EQ(badData.ReadLine(), "-400 Malformed output data");
    EXPECT_EQ(badData.ReadToEnd(), "");

    {
        TlsClient leaver(server->Port());
        Greet(leaver);
        // Leaves the scope and disconnects while the package is still being sent.
        leaver.Send("GET PACKAGE 'tools kit.zip'\n");
    }  // gone before reading the package

    // The steady client, connected before all this, is still served normally.
    EXPECT_EQ(steady.Command("GET"), "-400 Unknown GET name");
    EXPECT_EQ(steady.Command("GET  x"), "-400 Malformed command: empty argument at column 1");
    std::string data;
    EXPECT_EQ(steady.Command("GET PACKAGE 'tools kit.zip'", &data).substr(0, 4), "+208");
    EXPECT_EQ(data, content.package);
}

TEST_F(DevServerSession, SigtermEndsWaitingAndStalledClients)
{
    // The FEAT stall lasts 600000 ms, far longer than the test waits.
    auto server = Start({"--fault", "FEAT*=stall:600000"});
    TlsClient idle(server->Port());
    Greet(idle);
    TlsClient stalled(server->Port());
    Greet(stalled);
    stalled.Send("FEAT x\n");
    // Waits until the server's log shows the stall has begun, so Stop meets a stalled client.
    ASSERT_TRUE(WaitFor("stall", 10, [&] { return server->Output().find("stalling") != std::string::npos; }));
    const ProcessResult result = server->Stop();
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Stopping the server must end the stalled client's connection with no reply bytes, and the
    // server must exit with 0.
    EXPECT_EQ(stalled.ReadToEnd(), "");
    EXPECT_NE(server->Output().find("stopped"), std::string::npos);
}

}  // namespace
