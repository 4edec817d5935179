// SPDX-License-Identifier: MIT
// One accepted TLS connection over a blocking socket with read and write time-outs.
#pragma once

#include "ByteStream.h"

#include <openssl/ssl.h>

#include <string>

namespace devserver {

class TlsStream : public ByteStream {
public:
    TlsStream(SSL_CTX* context, int fd);
    ~TlsStream() override;
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    [[nodiscard]] bool Handshake(std::string& error);
    long ReadSome(char* buffer, size_t size) override;
    [[nodiscard]] bool WriteAll(const char* data, size_t size) override;
    void Close(bool clean) override;

private:
    SSL* ssl_ = nullptr;
    int fd_ = -1;
    bool closed_ = false;
};

// The text of the newest OpenSSL error, and the queue emptied.
std::string TlsErrorText();

}  // namespace devserver
