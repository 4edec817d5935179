// SPDX-License-Identifier: MIT
#include "support/Tinyproxy.h"

#include "support/TcpTable.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace {

constexpr double kStartSeconds = 20;
// tinyproxy wants its port in the configuration; another program may take the proposed port
// before tinyproxy binds it, and then tinyproxy ends and the next proposal is tried.
constexpr int kStartAttempts = 20;

// A port the kernel considers free at this moment; only a proposal, see above.
unsigned ProposedLoopbackPort()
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

}  // namespace

Tinyproxy::Tinyproxy(const std::string& user, const std::string& password)
{
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (Start(ProposedLoopbackPort(), user, password))
            return;
    }
    throw std::runtime_error("tinyproxy did not start: " + ReadFile(dir_ / "tinyproxy.out"));
}

bool Tinyproxy::Start(unsigned port, const std::string& user, const std::string& password)
{
    std::string config = "Port " + std::to_string(port) +
                         "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\nAllow 127.0.0.1\n"
                         "LogLevel Info\nLogFile \"" + dir_ / "tinyproxy.log" + "\"\n";
    if (!user.empty())
        config += "BasicAuth " + user + " " + password + "\n";
    WriteFile(dir_ / "tinyproxy.conf", config);
    process_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"tinyproxy", "-d", "-c", dir_ / "tinyproxy.conf"},
        std::map<std::string, std::string>{}, dir_ / "tinyproxy.out");
    // Ready once tinyproxy itself listens there: a connection could reach whoever took the port.
    const pid_t pid = process_->Pid();
    WaitFor("tinyproxy", kStartSeconds,
            [&] { return ListeningLoopbackPort(pid) == port || !process_->Running(); });
    if (process_->Running() && ListeningLoopbackPort(pid) == port) {
        port_ = port;
        return true;
    }
    process_->Stop(SIGKILL);
    return false;
}

Tinyproxy::~Tinyproxy()
{
    if (process_)
        process_->Stop(SIGTERM);
}

std::string Tinyproxy::Log() const
{
    return ReadFile(dir_ / "tinyproxy.log");
}
