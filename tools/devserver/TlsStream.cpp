// SPDX-License-Identifier: MIT
#include "TlsStream.h"

#include <openssl/err.h>
#include <sys/socket.h>

#include <climits>
#include <cstring>

namespace devserver {

// With an empty OpenSSL queue, errno tells the cause, such as a time-out or a reset. errno 0 is
// reported as a closed connection, which is why Handshake clears errno first.
std::string TlsErrorText()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return errno ? std::strerror(errno) : "connection closed";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// When SSL_new fails, ssl_ stays null and Handshake reports the failure.
TlsStream::TlsStream(SSL_CTX* context, int fd) : ssl_(SSL_new(context)), fd_(fd)
{
    if (ssl_)
        SSL_set_fd(ssl_, fd);
}

TlsStream::~TlsStream()
{
    SSL_free(ssl_);
}

bool TlsStream::Handshake(std::string& error)
{
    ERR_clear_error();
    errno = 0;
    if (!ssl_ || SSL_accept(ssl_) != 1) {
        error = TlsErrorText();
        return false;
    }
    return true;
}

// Returns the byte count read, 0 for a clean TLS close by the peer, and -1 for an error, a
// time-out, or a call after Close.
long TlsStream::ReadSome(char* buffer, size_t size)
{
    if (closed_)
        return -1;
    size_t got = 0;
    ERR_clear_error();
    if (SSL_read_ex(ssl_, buffer, size, &got) == 1)
        return static_cast<long>(got);
    return SSL_get_error(ssl_, 0) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

// Writes until every byte is sent. Returns false on the first failed write, including a send
// time-out, or once the stream is closed.
bool TlsStream::WriteAll(const char* data, size_t size)
{
    while (size > 0 && !closed_) {
        size_t written = 0;
        ERR_clear_error();
        if (SSL_write_ex(ssl_, data, size, &written) != 1)
            return false;
        data += written;
        size -= written;
    }
    return !closed_;
}

// A clean close sends close_notify. A quiet shutdown makes SSL_free send nothing. The socket
// shutdown wakes any blocked read or write, while the descriptor itself is left for its owner to
// close.
void TlsStream::Close(bool clean)
{
    if (closed_)
        return;
    closed_ = true;
    if (clean)
        SSL_shutdown(ssl_);
    else
        SSL_set_quiet_shutdown(ssl_, 1);
    shutdown(fd_, SHUT_RDWR);
}

}  // namespace devserver
