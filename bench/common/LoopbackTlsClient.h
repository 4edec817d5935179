// SPDX-License-Identifier: MIT
// The minimal TLS client the benchmarks set beside the agent: a session to the development
// server on 127.0.0.1 with the agent's TLS settings (TLS 1.2 at least, compression off) and no
// verification, since the rows measure the exchange, not the trust decision.
#pragma once

#include <openssl/ssl.h>

#include <memory>

namespace bench {

class LoopbackTlsClient {
public:
    explicit LoopbackTlsClient(int port);
    // Sends the close alert and closes the socket.
    ~LoopbackTlsClient();
    LoopbackTlsClient(const LoopbackTlsClient&) = delete;
    LoopbackTlsClient& operator=(const LoopbackTlsClient&) = delete;

    // True once the handshake is done.
    bool Connected() const { return connected_; }
    SSL* Session() const { return session_.get(); }

private:
    bool Connect(int port);

    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_;
    std::unique_ptr<SSL, decltype(&SSL_free)> session_;
    int socket_ = -1;
    bool connected_ = false;
};

}  // namespace bench
