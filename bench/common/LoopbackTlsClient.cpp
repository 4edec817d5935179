// SPDX-License-Identifier: MIT
#include "common/LoopbackTlsClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace bench {

// If SSL_CTX_new fails, context_ holds null and Connect returns false before any socket is made.
LoopbackTlsClient::LoopbackTlsClient(int port)
    : context_(SSL_CTX_new(TLS_client_method()), SSL_CTX_free), session_(nullptr, SSL_free)
{
    connected_ = Connect(port);
}

LoopbackTlsClient::~LoopbackTlsClient()
{
    // The session exists even after a failed connect, so shutdown is attempted whenever SSL_new
    // succeeded.
    if (session_)
        SSL_shutdown(session_.get());
    if (socket_ >= 0)
        close(socket_);
}

bool LoopbackTlsClient::Connect(int port)
{
    // Each failing step returns false and leaves connected_ false. The destructor still releases
    // the socket and session made so far.
    if (!context_ || SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION) != 1)
        return false;
    SSL_CTX_set_options(context_.get(), SSL_OP_NO_COMPRESSION);
    // No peer verification and no callback, so any certificate the server presents is accepted.
    SSL_CTX_set_verify(context_.get(), SSL_VERIFY_NONE, nullptr);
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    session_.reset(SSL_new(context_.get()));
    // The && chain stops at the first failure. SSL_connect runs the whole handshake on the
    // blocking socket, so the constructor returns only once the handshake has ended.
    return socket_ >= 0 && session_ &&
           connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
           SSL_set_fd(session_.get(), socket_) == 1 && SSL_connect(session_.get()) == 1;
}

}  // namespace bench
