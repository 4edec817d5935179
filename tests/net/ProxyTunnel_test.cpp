// SPDX-License-Identifier: MIT
#include "net/ParallelConnect.h"
#include "net/ProxyTunnel.h"

#include "net/HostPort.h"
#include "net/ProxyChoiceRules.h"
#include "NetTestSupport.h"
#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"
#include "support/Tinyproxy.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

TEST(HostPort, Reasons)
{
    const struct {
        const char* text;
        const char* reason;  // empty: parses
        const char* host;
        unsigned port;
    } cases[] = {
        {"", "empty string", "", 0},
        {"proxy", "no colon (:) found", "", 0},
        {":8080", "no host before colon (:)", "", 0},
        {"proxy:", "no port after colon (:)", "", 0},
        {"proxy:80a", "port contains non digit characters", "", 0},
        {"proxy:-1", "port contains non digit characters", "", 0},
        {"proxy:0", "port number is 0", "", 0},
        {"proxy:123456", "port number is greater than allowed", "", 0},
        {"proxy:065535", "port number is greater than allowed", "", 0},
        {"proxy:99999999999999999999999", "invalid port number", "", 0},
        {"a b:80", "invalid character in hostname", "", 0},
        {"[::1]:8080", "", "::1", 8080},
        {"[::1]", "no colon (:) found", "", 0},
        {"[::1:8080", "no closing bracket (]) after the IPv6 address", "", 0},
        {"[proxy]:8080", "invalid IPv6 address in brackets", "", 0},
        {"proxy.example:8080", "", "proxy.example", 8080},
        {"p:65535", "", "p", 65535},
    };
    for (const auto& c : cases) {
        wxString host, reason;
        uint16_t port = 0;
        const bool ok = ParseHostPort(c.text, host, port, &reason);
        EXPECT_EQ(ok, *c.reason == '\0') << c.text;
        if (ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        } else {
            EXPECT_EQ(reason, c.reason) << c.text;
        }
    }
}

// A proxy tunnel over the connected `socket` as `channel`'s whole stack, not yet open.
ProxyTunnel& TunnelOver(ByteChannel& channel, int socket)
{
    auto tunnel = std::make_unique<ProxyTunnel>(std::make_unique<SocketTransport>(socket, channel));
    ProxyTunnel& part = *tunnel;
    channel.Adopt(std::move(tunnel), false);
    return part;
}

// The proxy side of one exchange, answered from a script by a thread.
class ScriptedProxyTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto [mine, theirs] = SocketPair();
        tunnel = &TunnelOver(channel, mine);
        peer = theirs;
    }
    void TearDown() override { ::close(peer); }

    // Runs the exchange with `reply` as the proxy's answer; returns what the proxy received.
    std::string Exchange(const std::string& reply, bool& opened, const wxString& auth = wxString())
    {
        std::string request;
        std::thread proxy([&] {
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(peer, buffer, sizeof buffer);
                if (n <= 0)
                    return;
                request.append(buffer, static_cast<size_t>(n));
            }
            ::write(peer, reply.data(), reply.size());
        });
        SensitiveValue header;
        header.SetText(auth);
        opened = tunnel->Open(channel, "config.example", header);
        proxy.join();
        return request;
    }

    RecordingTask task;
    ByteChannel channel{&task, "SSL connection"};
    ProxyTunnel* tunnel = nullptr;
    int peer = -1;
    LogCapture log;
};

TEST_F(ScriptedProxyTest, TunnelOpensOn200AndLogsHeaders)
{
    bool opened = false;
    const std::string request =
        Exchange("HTTP/1.1 200 Connection established\r\nVia: test\r\nX-Two: 2\r\n\r\n", opened);
    EXPECT_TRUE(opened) << channel.LastError();
    EXPECT_EQ(request, "CONNECT config.example:443 HTTP/1.0\r\n\r\n");
    EXPECT_FALSE(channel.IsOpen()) << "the TLS handshake marks the channel open";
    EXPECT_TRUE(tunnel->IsEstablished());
    EXPECT_EQ(task.steps, std::vector<int>{static_cast<int>(RunStep::ConnectingThroughProxy)});
    for (const char* line : {"Proxy HTTP reply: 200 Connection established", "PX-header: Via: test",
                             "PX-header: X-Two: 2", "Connected through proxy"})
        EXPECT_TRUE(log.Contains(line)) << line;
}

TEST_F(ScriptedProxyTest, Replies)
{
    const struct {
        std::string reply;
        int credentialRequests;
        const char* error;  // empty: no error recorded
    } cases[] = {
        {"HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: BASIC realm=\"x\"\r\n\r\n", 1, ""},
        {"HTTP/1.0 407 Nope\r\nProxy-Authenticate: Negotiate\r\nProxy-Authenticate: Basic realm=x\r\n\r\n", 1, ""},
        {"HTTP/1.0 407 Nope\r\nProxy-Authenticate: Basic realm=x\r\nProxy-Authenticate: Negotiate\r\n\r\n", 1, ""},
        {"HTTP/1.0 407 Nope\r\n\r\n", 1, ""},
        {"HTTP/1.0 407 Nope\r\nProxy-Authenticate: Negotiate\r\n\r\n", 0, "Proxy does not support basic authentication"},
        {"HTTP/1.0 403 Forbidden\r\n\r\n", 0, "Proxy server has refused connection: 403 Forbidden"},
        {"http/1.0 200 OK\r\n\r\n", 0, "Proxy server has not sent an HTTP reply"},
        {"HTTP/1.0200 OK\r\n\r\n", 0, "Proxy server has not sent an HTTP reply"},
        {"SSH-2.0-OpenSSH\r\n", 0, "Proxy server has not sent an HTTP reply"},
        // A header that is not UTF-8 is still a header, not the end of them.
        {"HTTP/1.0 407 Nope\r\nX-Note: caf\xe9\r\nProxy-Authenticate: Negotiate\r\n\r\n", 0,
         "Proxy does not support basic authentication"},
        {"HTTP/1.0 407 Nope\r\nX-Long: " + std::string(70000, 'a') + "\r\n\r\n", 0,
         "Proxy server has not sent an HTTP reply"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        task.errors.clear();
        task.credentialRequests = 0;
        bool opened = true;
        Exchange(c.reply, opened);
        EXPECT_FALSE(opened) << c.reply;
        EXPECT_EQ(task.credentialRequests, c.credentialRequests) << c.reply;
        EXPECT_EQ(channel.LastError(), c.error) << c.reply;
        if (*c.error != '\0') {
            ASSERT_EQ(task.errors.size(), 1u) << c.reply;
            EXPECT_EQ(task.errors[0].first, ErrorClass::Server);
        }
    }
}

TEST(ProxyTunnel, RequestKeepsAGivenPortAndSendsCredentials)
{
    SensitiveValue header;
    header.SetText("Proxy-Authorization: Basic am86cHc=\r\n");
    EXPECT_EQ(ProxyTunnel::BuildRequest("srv:4433", header).ToText(),
              "CONNECT srv:4433 HTTP/1.0\r\nProxy-Authorization: Basic am86cHc=\r\n\r\n");
}

TEST(ProxyChoiceRules, CredentialsAreLatin1WhenTheyFitElseUtf8)
{
    LogCapture log;
    ProxyChoice proxy;
    EXPECT_EQ(ProxyAuthorizationHeader(proxy).ToText(), "");
    SetProxyCredentials(proxy, "jo", wxString::FromUTF8("p\xc3\xa4ss"));  // "päss": one byte for ä
    EXPECT_EQ(ProxyAuthorizationHeader(proxy).ToText(), "Proxy-Authorization: Basic am86cORzcw==\r\n");
    SetProxyCredentials(proxy, "jo", wxString::FromUTF8("\xe2\x82\xac"));  // the euro sign: UTF-8
    EXPECT_EQ(ProxyAuthorizationHeader(proxy).ToText(), "Proxy-Authorization: Basic am864oKs\r\n");
    EXPECT_TRUE(proxy.basicToken.IsMasked()) << "the token rests masked";
    EXPECT_TRUE(log.Contains("Failed to convert auth string (jo:******) to iso8859-1 for HTTP authentication. "
                             "Using utf-8."));
    EXPECT_EQ(log.Text().find("\xe2\x82\xac"), std::string::npos) << "the password reached the log";
}

TEST(ProxyChoiceRules, ChooseProxyChecksItsValue)
{
    ProxyChoice proxy;
    ASSERT_TRUE(ChooseProxy(proxy, ProxyMode::Manual, "proxy.example:3128", "srv.example"));
    EXPECT_TRUE(proxy.InUse());
    EXPECT_FALSE(ChooseProxy(proxy, ProxyMode::Manual, "proxy.example", "srv.example"));
    EXPECT_FALSE(ChooseProxy(proxy, ProxyMode::Automatic, "proxy.example:1", "srv.example"));
    EXPECT_EQ(proxy.mode, ProxyMode::Manual) << "a refused change keeps the old choice";
    EXPECT_EQ(proxy.hostPort, "proxy.example:3128");
    wxString host;
    uint16_t port = 0;
    EXPECT_TRUE(ProxyHostPort(proxy, host, port));
    EXPECT_EQ(port, 3128);
    ASSERT_TRUE(ChooseProxy(proxy, ProxyMode::None, "", "srv.example"));
    EXPECT_FALSE(proxy.InUse());
}

// A proxy URL in the manual field or on the command line, and https_proxy with credentials:
// the address is what the tunnel connects to, the credentials go into the Basic token.
TEST(ProxyChoiceRules, ProxyUrlsGiveAddressAndCredentials)
{
    LogCapture log;
    ScopedEnvironment env;
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "no_proxy"})
        env.Remove(name);
    const struct {
        ProxyMode mode;
        const char* value;
        const char* https_proxy;
        const char* tokenBefore;  // credentials the user typed before, if any
        const char* hostPort;
        const char* header;
    } cases[] = {
        {ProxyMode::Manual, "http://proxy.example:3128/", nullptr, nullptr, "proxy.example:3128", ""},
        {ProxyMode::Manual, "http://jo:pw@proxy.example:3128", nullptr, "typed:x", "proxy.example:3128",
         "Proxy-Authorization: Basic am86cHc=\r\n"},
        {ProxyMode::Automatic, "", "http://jo:pw@127.0.0.1:3128", nullptr, "127.0.0.1:3128",
         "Proxy-Authorization: Basic am86cHc=\r\n"},
        {ProxyMode::Automatic, "", "http://jo:pw@127.0.0.1:3128/", "typed:x", "127.0.0.1:3128",
         "Proxy-Authorization: Basic dHlwZWQ6eA==\r\n"},
        {ProxyMode::Automatic, "", "http://jo:pw@127.0.0.1", nullptr, "127.0.0.1:80",
         "Proxy-Authorization: Basic am86cHc=\r\n"},
    };
    for (const auto& c : cases) {
        if (c.https_proxy != nullptr)
            env.Set("https_proxy", c.https_proxy);
        else
            env.Remove("https_proxy");
        ProxyChoice proxy;
        if (c.tokenBefore != nullptr) {
            const wxString before(c.tokenBefore);
            SetProxyCredentials(proxy, before.BeforeFirst(':'), before.AfterFirst(':'));
        }
        wxString reason;
        ASSERT_TRUE(ChooseProxy(proxy, c.mode, c.value, "srv.example", &reason)) << c.value << reason;
        EXPECT_EQ(proxy.hostPort, c.hostPort) << c.value;
        EXPECT_EQ(ProxyAuthorizationHeader(proxy).ToText(), c.header) << c.value;
    }
    EXPECT_TRUE(log.Contains("SetProxy Proxy for 'srv.example' = 'jo:******@127.0.0.1:3128'")) << log.Text();
    EXPECT_EQ(log.Text().find(":pw@"), std::string::npos) << log.Text();
}

TEST(ProxyChoiceRules, AnUnusableSystemProxySaysWhy)
{
    ScopedEnvironment env;
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "no_proxy"})
        env.Remove(name);
    env.Set("https_proxy", "http://jo:pw@127.0.0.1:3128/some/path");
    ProxyChoice proxy;
    wxString reason;
    EXPECT_FALSE(ChooseProxy(proxy, ProxyMode::Automatic, "", "srv.example", &reason));
    EXPECT_EQ(reason, "the system's proxy 'jo:******@127.0.0.1:3128/some/path': "
                      "a proxy is given by its host and port only, without a path");
}

TEST(ProxyChoiceRules, AutomaticModeAsksTheSystemForTheServer)
{
    LogCapture log;
    ScopedEnvironment env;
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "no_proxy"})
        env.Remove(name);
    env.Set("https_proxy", "http://127.0.0.1:3128");
    ProxyChoice proxy;
    ASSERT_TRUE(ChooseProxy(proxy, ProxyMode::Automatic, "", "srv.example:4433"));
    EXPECT_EQ(proxy.hostPort, "127.0.0.1:3128");
    EXPECT_TRUE(proxy.InUse());
    EXPECT_TRUE(log.Contains("SetProxy Proxy for 'srv.example:4433' = '127.0.0.1:3128'")) << log.Text();
    env.Remove("https_proxy");
    ASSERT_TRUE(ChooseProxy(proxy, ProxyMode::Automatic, "", "srv.example:4433"));
    EXPECT_FALSE(proxy.InUse()) << "automatic without a system proxy goes direct";
}

// Until the tunnel stands a read takes one line of the proxy's reply at most, so that the
// server's first handshake byte after the reply stays on the socket for the TLS part.
TEST(ProxyTunnelReads, NoByteBeyondTheProxysLineBeforeTheTunnelStands)
{
    RecordingTask task;
    ByteChannel channel(&task, "SSL connection");
    const auto [local, remote] = SocketPair();
    const std::string proxyReply = "HTTP/1.0 200 OK\r\n\r\n\x16";
    ASSERT_EQ(::write(remote, proxyReply.data(), proxyReply.size()), static_cast<ssize_t>(proxyReply.size()));
    TunnelOver(channel, local);
    ASSERT_TRUE(channel.FillInput(0));
    EXPECT_EQ(channel.InputLength(), 17u) << "the status line";
    ASSERT_TRUE(channel.FillInput(0));
    EXPECT_EQ(channel.InputLength(), 19u) << "the empty line that ends the reply";
    char left = 0;
    EXPECT_EQ(::recv(local, &left, 1, MSG_PEEK | MSG_DONTWAIT), 1);
    EXPECT_EQ(left, '\x16');
    ::close(remote);
}

// Through a real proxy: credentials refused until given, then a working tunnel.
TEST(ProxyTunnelThroughTinyproxy, BasicCredentialsOpenTheTunnel)
{
    Tinyproxy proxy("proxyuser", "proxypass");
    LoopbackListener server;
    LogCapture log;
    const AddressEntry entry = LoopbackEntry(proxy.Port());
    const wxString target = wxString::Format("127.0.0.1:%u", server.Port());

    RecordingTask task;
    ByteChannel first(&task, "SSL connection");
    const int toProxy = ParallelConnect(proxy.HostPort(), std::span(&entry, 1), first).Run();
    ASSERT_GE(toProxy, 0);
    EXPECT_FALSE(TunnelOver(first, toProxy).Open(first, target, SensitiveValue()));
    EXPECT_EQ(task.credentialRequests, 1) << log.Text();
    EXPECT_TRUE(first.LastError().empty());

    // Wrong credentials: asked again, and told that the proxy refused them.
    ProxyChoice wrong;
    SetProxyCredentials(wrong, "proxyuser", "not-the-password");
    ByteChannel refused(&task, "SSL connection");
    const int toProxyWrong = ParallelConnect(proxy.HostPort(), std::span(&entry, 1), refused).Run();
    ASSERT_GE(toProxyWrong, 0);
    EXPECT_FALSE(TunnelOver(refused, toProxyWrong).Open(refused, target, ProxyAuthorizationHeader(wrong)));
    EXPECT_EQ(task.credentialRefusals,
              (std::vector<std::string>{"", "The proxy refused the user name and password."}));
    EXPECT_TRUE(refused.LastError().empty()) << refused.LastError() << log.Text();

    ProxyChoice choice;
    SetProxyCredentials(choice, "proxyuser", "proxypass");
    ByteChannel second(&task, "SSL connection");
    const int toProxyAgain = ParallelConnect(proxy.HostPort(), std::span(&entry, 1), second).Run();
    ASSERT_GE(toProxyAgain, 0);
    ASSERT_TRUE(TunnelOver(second, toProxyAgain).Open(second, target, ProxyAuthorizationHeader(choice)))
        << second.LastError() << "\n" << proxy.Log();
    const int accepted = server.Accept();
    ASSERT_GE(accepted, 0);
    second.SetOpen(true);
    ASSERT_TRUE(second.WriteString("through the tunnel\n") && second.Flush());
    char buffer[64] = {};
    ASSERT_GT(::read(accepted, buffer, sizeof buffer - 1), 0);
    EXPECT_STREQ(buffer, "through the tunnel\n");
    ::close(accepted);
}

}  // namespace
