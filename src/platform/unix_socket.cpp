// SPDX-License-Identifier: MIT
#include "platform/unix_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

bool FitsSocketAddress(const wxString& path)
{
    // Strictly less, to leave room for the NUL: on Linux sun_path has 108 bytes, so 107 is the
    // longest path.
    return path.utf8_string().size() < sizeof(sockaddr_un::sun_path);
}

namespace {

// False when `path` does not fit.
bool FillAddress(const std::string& path, sockaddr_un& address)
{
    if (path.size() >= sizeof address.sun_path)
        return false;
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // Copies the terminating NUL as well; the size check above guarantees it fits.
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

SocketFileState ExamineSocketFile(const wxString& path)
{
    const std::string native = path.utf8_string();
    struct stat info {};
    // lstat, so a link is not a socket here and gives kOther; only ENOENT means absent.
    if (lstat(native.c_str(), &info) != 0)
        return errno == ENOENT ? SocketFileState::kAbsent : SocketFileState::kOther;
    sockaddr_un address;
    // Another user's socket is kOther, so it is never taken for stale and removed.
    if (!S_ISSOCK(info.st_mode) || info.st_uid != geteuid() || !FillAddress(native, address))
        return SocketFileState::kOther;
    // Without blocking: a listener whose queue is full would hold a blocking connect, and it
    // does listen.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return SocketFileState::kOther;
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // errno is saved before close can change it.
    const int error = errno;
    close(fd);
    // EAGAIN is a listener whose queue is full, EINPROGRESS a connect still under way; both count
    // as listening.
    if (connected || error == EAGAIN || error == EINPROGRESS)
        return SocketFileState::kListening;
    // ECONNREFUSED means the file exists but nobody accepts on it.
    return error == ECONNREFUSED ? SocketFileState::kStale : SocketFileState::kOther;
}

bool RestrictSocketToOwner(const wxString& path)
{
    return chmod(path.utf8_string().c_str(), 0600) == 0;
}

int NewLocalSocket()
{
    return socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

int ListenOnSocketFile(const std::string& path)
{
    sockaddr_un address;
    if (!FillAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = NewLocalSocket();
    if (fd < 0)
        return -1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, SOMAXCONN) != 0) {
        // Saved and restored so the caller sees the bind or listen error, not one from close.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int ConnectToSocketFile(int fd, const std::string& path)
{
    sockaddr_un address;
    // Checked first, as FillAddress would accept an empty path.
    if (path.empty())
        return ENOENT;
    if (!FillAddress(path, address))
        return ENAMETOOLONG;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 0;
    return errno;
}
