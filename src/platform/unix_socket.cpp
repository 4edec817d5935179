// SPDX-License-Identifier: MIT
#include "platform/unix_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

bool FitsSocketAddress(const wxString& path)
{
    return path.utf8_string().size() < sizeof(sockaddr_un::sun_path);
}

bool SomeoneListensOn(const wxString& path)
{
    const std::string native = path.utf8_string();
    if (native.size() >= sizeof(sockaddr_un::sun_path))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, native.c_str(), native.size() + 1);
    const bool accepted = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return accepted;
}

bool RestrictSocketToOwner(const wxString& path)
{
    return chmod(path.utf8_string().c_str(), 0600) == 0;
}
