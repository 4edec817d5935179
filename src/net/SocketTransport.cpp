// SPDX-License-Identifier: MIT
#include "net/SocketTransport.h"

#include "base/Log.h"
#include "net/ErrorClass.h"

#include <wx/intl.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Both codes are tested because the standard allows them to differ.
bool WouldBlock(int error)
{
    return error == EWOULDBLOCK || error == EAGAIN;
}

}  // namespace

SocketTransport::SocketTransport(int fd, TransportOwner& channelOwner) : socket(fd), owner(channelOwner) {}

// Close sets the descriptor to -1, so a socket closed earlier is not closed twice.
SocketTransport::~SocketTransport()
{
    if (socket >= 0)
        ::close(socket);
}

void SocketTransport::Close()
{
    if (socket < 0)
        return;
    LogPrintf("Closing socket %d\n", socket);
    ::close(socket);
    socket = -1;
}

long SocketTransport::Send(const void* data, size_t length)
{
    // MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE; the failure comes back as an
    // error instead. Results: bytes sent, 0 to retry after Wait, -1 after the owner was told.
    const ssize_t sent = ::send(socket, data, length, MSG_NOSIGNAL);
    if (sent > 0)
        return static_cast<long>(sent);
    if (sent == 0) {
        owner.Fail(ErrorClass::Local, wxString::Format(_("The task $N$ has been closed (%s)"), "send"));
        return -1;
    }
    // A full buffer or an interrupted call is not a failure: 0 asks the caller to wait and try
    // again.
    if (WouldBlock(errno) || errno == EINTR)
        return 0;
    owner.Fail(ErrorClass::Local, _("Write error on $N$: $E$"));
    return -1;
}

long SocketTransport::Receive(void* buffer, size_t length)
{
    return ReceiveWith(buffer, length, 0);
}

long SocketTransport::ReceiveUpToLineEnd(void* buffer, size_t length)
{
    // Peeking leaves the bytes queued. If "HTTP/1.0 200 OK\r\n" is followed by more data, the
    // newline is at index 16, so 17 bytes are taken and the rest stays. Without a newline,
    // everything peeked is taken.
    const long peeked = ReceiveWith(buffer, length, MSG_PEEK);
    if (peeked <= 0)
        return peeked;
    const void* lineEnd = memchr(buffer, '\n', static_cast<size_t>(peeked));
    const size_t take = lineEnd != nullptr
                            ? static_cast<size_t>(static_cast<const unsigned char*>(lineEnd) -
                                                  static_cast<const unsigned char*>(buffer)) + 1
                            : static_cast<size_t>(peeked);
    // The bytes are already in the socket's buffer: this takes exactly them.
    return ReceiveWith(buffer, take, 0);
}

long SocketTransport::ReceiveWith(void* buffer, size_t length, int receiveFlags)
{
    const ssize_t received = ::recv(socket, buffer, length, receiveFlags);
    if (received > 0)
        return static_cast<long>(received);
    // recv returns 0 when the peer has closed its side in order.
    if (received == 0) {
        owner.Fail(ErrorClass::Local, wxString::Format(_("The task $N$ has been closed (%s)"), "recv"));
        return -1;
    }
    if (WouldBlock(errno) || errno == EINTR)
        return 0;
    owner.Fail(ErrorClass::Local, _("Read error on $N$: $E$"));
    return -1;
}

int SocketTransport::Wait(bool forWrite, int timeoutMs)
{
    // poll returns the number of ready descriptors (0 or 1 here), 0 on timeout and -1 on error. A
    // negative timeoutMs waits without limit.
    pollfd watched{socket, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    return poll(&watched, 1, timeoutMs);
}
