// SPDX-License-Identifier: MIT
// The TLS part alone, over one end of a socket pair, with an in-process TLS server on the other.
#include "net/TlsTransport.h"

#include "NetTestSupport.h"
#include "support/TlsTestPeers.h"
#include "net/SslContext.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// The server's side: a handshake on `fd`, then `afterHandshake` with the session; the host
// name the client asked for lands in `serverName`.
template <typename Then>
std::thread ServeOn(int fd, const TestCertificate& certificate, std::string& serverName, Then afterHandshake)
{
    return std::thread([fd, &certificate, &serverName, afterHandshake] {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context, certificate.certificate.get());
        SSL_CTX_use_PrivateKey(context, certificate.key.get());
        SSL* session = SSL_new(context);
        SSL_set_fd(session, fd);
        if (SSL_accept(session) == 1) {
            const char* name = SSL_get_servername(session, TLSEXT_NAMETYPE_host_name);
            serverName = name != nullptr ? name : "";
            afterHandshake(session);
        }
        SSL_free(session);
        SSL_CTX_free(context);
        ::close(fd);
    });
}

class TlsTransportTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SslContext::Create());
        auto [mine, theirs] = SocketPair();
        serverEnd = theirs;
        auto part = std::make_unique<TlsTransport>(std::make_unique<SocketTransport>(mine, channel), channel);
        tls = part.get();
        channel.Adopt(std::move(part), false);
    }

    // The client's handshake, leaving the channel open for the caller's bytes.
    bool Handshake()
    {
        if (!tls->CreateSession("peer.example:4433") || !tls->Handshake(channel))
            return false;
        tls->EnableSessionModes();
        channel.SetOpen(true);
        return true;
    }

    RecordingTask task;
    ByteChannel channel{&task, "SSL connection"};
    TlsTransport* tls = nullptr;
    int serverEnd = -1;
    const TestCertificate certificate = SelfSigned({});
    std::string serverName;
};

TEST_F(TlsTransportTest, HandshakeWithTheHostNameThenLinesBothWays)
{
    std::thread server = ServeOn(serverEnd, certificate, serverName, [](SSL* session) {
        char buffer[64] = {};
        const int n = SSL_read(session, buffer, sizeof buffer);
        if (n > 0) {
            const std::string answer = "echo " + std::string(buffer, static_cast<size_t>(n));
            SSL_write(session, answer.data(), static_cast<int>(answer.size()));
        }
        SSL_shutdown(session);
    });
    ASSERT_TRUE(Handshake()) << channel.LastError();
    EXPECT_NE(tls->Session(), nullptr);
    ASSERT_TRUE(channel.WriteString("ping\n") && channel.Flush());
    EXPECT_EQ(channel.ReadLine(false), "echo ping");
    server.join();
    EXPECT_EQ(serverName, "peer.example") << "the port is not part of the name";
    EXPECT_EQ(channel.ReadLine(false), "");
    EXPECT_EQ(channel.LastError(), "SSL socket has been closed");
    ASSERT_EQ(task.errors.size(), 1u);
    EXPECT_EQ(task.errors[0].first, ErrorClass::Server);
    EXPECT_EQ(tls->Session(), nullptr) << "a failure closes the whole stack";
    EXPECT_EQ(channel.Socket(), -1);
}

TEST_F(TlsTransportTest, APeerThatHangsUpInTheHandshakeIsALocalError)
{
    ::shutdown(serverEnd, SHUT_RDWR);
    EXPECT_FALSE(Handshake());
    EXPECT_EQ(channel.LastError().Left(40), "Unable to establish the SSL connection: ");
    ASSERT_EQ(task.errors.size(), 1u);
    EXPECT_EQ(task.errors[0].first, ErrorClass::Local);
    EXPECT_EQ(channel.Socket(), -1);
    ::close(serverEnd);
}

}  // namespace
