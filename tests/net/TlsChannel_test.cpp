// SPDX-License-Identifier: MIT
// The TLS channel against real servers: the development server directly and through
// tinyproxy, and small in-process servers that misbehave in the handshake.
#include "TlsFixture.h"
#include "support/TlsTestPeers.h"
#include "support/DevServerHarness.h"

#include "net/ProxyChoiceRules.h"
#include "net/TlsChannel.h"
#include "support/LogCapture.h"
#include "support/Process.h"
#include "support/TcpTable.h"
#include "support/Tinyproxy.h"

#include <chrono>
#include <thread>

namespace {

// A bound on waiting for the client hello, only so that a broken handshake cannot hang the test.
constexpr double kHelloSeconds = 60;

std::string Text(const wxString& text)
{
    return std::string(text.utf8_str());
}

class TlsChannelTest : public TlsFixture {
protected:
    // Connects to `server` and expects the connection to fail without a dialog.
    std::string FailedConnect(const std::string& server)
    {
        TlsChannel channel(&task);
        EXPECT_FALSE(channel.Connect(wxString::FromUTF8(server)));
        EXPECT_EQ(channel.Channel().Socket(), -1);
        return FirstError(task);
    }
};

class DevServerChannelTest : public TlsChannelTest {
protected:
    DevServerChannelTest()
    {
        EXPECT_TRUE(devserver.Started()) << devserver.Output();
        TrustServer(server, devserver.Fingerprint());
    }

    // Greets the server through `channel` and returns its status line.
    static std::string Greet(TlsChannel& channel)
    {
        EXPECT_TRUE(channel.Channel().WriteString("HELLO KW/1.0 Corvane agent test\n") && channel.Channel().Flush());
        return Text(channel.Channel().ReadLine(false));
    }

    DemoContent content{dir};
    DevServer devserver{dir, {"--content", content.directory}};
    const std::string server = "localhost:" + std::to_string(devserver.Port());
};

TEST_F(DevServerChannelTest, StoredFingerprintConnectsWithoutAQuestion)
{
    LogCapture log;
    TlsChannel channel(&task);
    ASSERT_TRUE(channel.Connect(wxString::FromUTF8(server))) << FirstError(task);
    EXPECT_EQ(task.steps, (std::vector<int>{3, 4, 5}));
    EXPECT_TRUE(log.Contains("Setting TLS ServerName to 'localhost'")) << log.Text();
    EXPECT_TRUE(log.Contains("SSL connection succeded"));
    EXPECT_EQ(Greet(channel).substr(0, 4), "+201");
    EXPECT_EQ(Text(channel.ServerName()), server);
    EXPECT_EQ(FirstError(task), "none");
}

TEST_F(DevServerChannelTest, ThroughTinyproxy)
{
    Tinyproxy proxy;
    ProxyChoice choice;
    ASSERT_TRUE(ChooseProxy(choice, ProxyMode::Manual, proxy.HostPort(), wxString::FromUTF8(server)));
    LogCapture log;
    TlsChannel channel(&task);
    ASSERT_TRUE(channel.Connect(wxString::FromUTF8(server), choice)) << FirstError(task) << "\n" << proxy.Log();
    EXPECT_EQ(task.steps, (std::vector<int>{0, 2, 2, 5}));
    EXPECT_TRUE(log.Contains("Proxy Connect: " + proxy.HostPort())) << log.Text();
    EXPECT_TRUE(log.Contains("Connecting to 127.0.0.1:" + std::to_string(proxy.Port()) + " [proxy]"));
    EXPECT_EQ(Greet(channel).substr(0, 4), "+201");
    EXPECT_NE(proxy.Log().find("CONNECT"), std::string::npos) << proxy.Log();
}

TEST_F(DevServerChannelTest, CleanCloseByTheServerIsClassTwo)
{
    const TempDir closingDir;  // each server writes its own output file
    DevServer closing{closingDir, {"--content", content.directory, "--fault", "HELLO *=close-after:4"}};
    const std::string closingServer = "localhost:" + std::to_string(closing.Port());
    TrustServer(closingServer, closing.Fingerprint());
    TlsChannel channel(&task);
    ASSERT_TRUE(channel.Connect(wxString::FromUTF8(closingServer))) << FirstError(task);
    EXPECT_EQ(Greet(channel), "");
    EXPECT_EQ(FirstError(task), "2 SSL socket has been closed");
}

TEST_F(TlsChannelTest, ServerNameIndicationIsTheHostPart)
{
    const TestCertificate certificate = SelfSigned({});
    TlsTestServer peer(PeerBehaviour::Serve, certificate);
    const std::string server = "localhost:" + std::to_string(peer.Port());
    TrustServer(server, certificate.Fingerprint());
    TlsChannel channel(&task);
    ASSERT_TRUE(channel.Connect(wxString::FromUTF8(server))) << FirstError(task);
    ASSERT_TRUE(channel.Channel().WriteString("ping\n") && channel.Channel().Flush());
    EXPECT_EQ(Text(channel.Channel().ReadLine(false)), "ping");
    EXPECT_EQ(peer.ServerNames(), std::vector<std::string>{"localhost"});
}

// A read takes whatever the session has decrypted, not one record at a time.
TEST_F(TlsChannelTest, ReadsTakeWhatTheSessionDelivers)
{
    const TestCertificate certificate = SelfSigned({});
    TlsTestServer peer(PeerBehaviour::Serve, certificate);
    const std::string server = "localhost:" + std::to_string(peer.Port());
    TrustServer(server, certificate.Fingerprint());
    TlsChannel channel(&task);
    ASSERT_TRUE(channel.Connect(wxString::FromUTF8(server))) << FirstError(task);
    ASSERT_TRUE(channel.Channel().WriteString("big 12000") && channel.Channel().Flush());
    // The session may first deliver records that carry no data (session tickets).
    while (channel.Channel().InputLength() == 0)
        ASSERT_TRUE(channel.Channel().WaitForRead() && channel.Channel().FillInput(0)) << FirstError(task);
    EXPECT_GT(channel.Channel().InputLength(), 1000u);
}

TEST_F(TlsChannelTest, ServerTextsTheParserRefuses)
{
    const struct {
        const char* server;
        const char* error;
    } cases[] = {
        {"localhost:0", "1 Invalid server name: port number is 0"},
        {"localhost:https", "1 Invalid server name: port contains non digit characters"},
        {":8443", "1 Invalid server name: no host before colon (:)"},
    };
    for (const auto& c : cases) {
        task.errors.clear();
        EXPECT_EQ(FailedConnect(c.server), c.error) << c.server;
    }
}

TEST_F(TlsChannelTest, ABareHostNameMeansPort443)
{
    LogCapture log;
    FailedConnect("localhost");
    EXPECT_TRUE(log.Contains("Connecting to localhost:443 [server]")) << log.Text();
}

TEST_F(TlsChannelTest, HandshakeFaults)
{
    const TestCertificate certificate = SelfSigned({});
    const std::string prefix = "1 Unable to establish the SSL connection: ";
    const struct {
        PeerBehaviour behaviour;
        std::string error;
    } cases[] = {
        {PeerBehaviour::AlertDuringHandshake, "2 SSL connection has been closed"},
        {PeerBehaviour::ResetDuringHandshake, prefix + "connection reset by peer (SSL-error/errno)"},
        {PeerBehaviour::EofDuringHandshake, prefix + "unexpected eof while reading (SSL-error)"},
        {PeerBehaviour::PlainHttp, prefix + "wrong version number (SSL-error)"},
    };
    for (const auto& c : cases) {
        TlsTestServer peer(c.behaviour, certificate);
        task.errors.clear();
        EXPECT_EQ(FailedConnect("localhost:" + std::to_string(peer.Port())), c.error)
            << static_cast<int>(c.behaviour);
    }
}

TEST_F(TlsChannelTest, CloseAlertAfterTheHandshakeEndsReads)
{
    const TestCertificate certificate = SelfSigned({});
    TlsTestServer peer(PeerBehaviour::CloseAfterHandshake, certificate);
    const std::string server = "localhost:" + std::to_string(peer.Port());
    TrustServer(server, certificate.Fingerprint());
    TlsChannel channel(&task);
    ASSERT_TRUE(channel.Connect(wxString::FromUTF8(server))) << FirstError(task);
    EXPECT_EQ(Text(channel.Channel().ReadLine(false)), "");
    EXPECT_EQ(FirstError(task), "2 SSL socket has been closed");
    EXPECT_EQ(channel.Session(), nullptr);
}

TEST_F(TlsChannelTest, CancellationEndsAHandshakeTheServerNeverAnswers)
{
    TlsTestServer peer(PeerBehaviour::Silent, SelfSigned({}));
    LogCapture log;
    // The cancellation comes once the client hello waits, unread, at the silent server.
    bool helloSent = false;
    std::chrono::steady_clock::time_point cancelled;
    std::thread cancel([&, port = peer.Port()] {
        helloSent = WaitFor("client hello", kHelloSeconds, [port] { return UnreadBytesAt(port); });
        cancelled = std::chrono::steady_clock::now();
        task.cancelled = true;
    });
    TlsChannel channel(&task);
    EXPECT_FALSE(channel.Connect(wxString::FromUTF8("localhost:" + std::to_string(peer.Port()))));
    cancel.join();
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelled).count();
    RecordProperty("seconds_to_end_after_cancel", std::to_string(elapsed));
    EXPECT_TRUE(helloSent);
    EXPECT_EQ(FirstError(task), "none");
    EXPECT_TRUE(log.Contains("SSL handshake cancelled")) << log.Text();
    EXPECT_EQ(task.steps.back(), static_cast<int>(RunStep::EstablishingSsl));
}

}  // namespace
