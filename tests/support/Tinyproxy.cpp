// SPDX-License-Identifier: MIT
#include "support/Tinyproxy.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace {

unsigned FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool Accepts(unsigned port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

Tinyproxy::Tinyproxy(const std::string& user, const std::string& password)
{
    port_ = FreeLoopbackPort();
    std::string config = "Port " + std::to_string(port_) +
                         "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\nAllow 127.0.0.1\n"
                         "LogLevel Info\nLogFile \"" + dir_ / "tinyproxy.log" + "\"\n";
    if (!user.empty())
        config += "BasicAuth " + user + " " + password + "\n";
    WriteFile(dir_ / "tinyproxy.conf", config);
    process_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"tinyproxy", "-d", "-c", dir_ / "tinyproxy.conf"},
        std::map<std::string, std::string>{}, dir_ / "tinyproxy.out");
    if (!WaitFor("tinyproxy", 20, [this] { return Accepts(port_); }))
        throw std::runtime_error("tinyproxy did not start: " + ReadFile(dir_ / "tinyproxy.out"));
}

Tinyproxy::~Tinyproxy()
{
    process_->Stop(SIGTERM);
}

std::string Tinyproxy::Log() const
{
    return ReadFile(dir_ / "tinyproxy.log");
}
