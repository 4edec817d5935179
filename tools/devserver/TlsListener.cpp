// SPDX-License-Identifier: MIT
#include "TlsListener.h"

#include "ServerLog.h"
#include "TlsStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace devserver {

namespace {

// The number of connections the kernel may queue before Accept takes them.
constexpr int kListenBacklog = 64;

// Sets a whole-second SO_RCVTIMEO or SO_SNDTIMEO. A blocking read or write on the socket then
// fails after that many seconds, which ends the session of an idle or stuck client.
void SetTimeout(int fd, int option, int seconds)
{
    timeval value{seconds, 0};
    setsockopt(fd, SOL_SOCKET, option, &value, sizeof value);
}

// A reply goes out in several writes (a size line, the bytes, the status line). Without this,
// each write after the first waits for the client's delayed acknowledgement, 40 ms a time.
void SendWithoutDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

TlsListener::TlsListener(const TlsContext& tls, const ServerContext& context) : tls_(tls), context_(context) {}

TlsListener::~TlsListener()
{
    StopClients();
    if (listenFd_ >= 0)
        close(listenFd_);
}

namespace {

// The numeric address `host` (IPv4 or IPv6) with `port`; false for anything else.
bool ListenAddress(const std::string& host, int port, sockaddr_storage& address, socklen_t& length)
{
    // Zeroing the storage leaves every unused field zero. IPv4 is tried first, and host names are
    // never resolved.
    address = sockaddr_storage{};
    const auto networkPort = htons(static_cast<uint16_t>(port));
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = networkPort;
        length = sizeof *v4;
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = networkPort;
        length = sizeof *v6;
        return true;
    }
    return false;
}

}  // namespace

// Port 0 lets the kernel pick a free port. getsockname then reads the real port back into port_,
// so Port() reports it.
bool TlsListener::Listen(const std::string& host, int port, std::string& error)
{
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!ListenAddress(host, port, address, length)) {
        error = "'" + host + "' is not an IPv4 or IPv6 address";
        return false;
    }
    listenFd_ = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // SO_REUSEADDR lets a restarted server bind its port while earlier connections still linger in
    // TIME_WAIT.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listenFd_, kListenBacklog) != 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    // getsockname treats length as in/out, so it is reset to the full storage size first.
    length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                          : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return true;
}

// Polling the stop pipe next to the listening socket makes a stop request wake the wait at once. A
// signal gives EINTR, and the loop then rechecks the flag. Finished threads are joined before each
// Accept, so the client count it checks excludes ended sessions.
void TlsListener::Serve()
{
    while (!context_.stop.Requested()) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {context_.stop.WakeFd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        ReapFinished();
        if (!context_.stop.Requested() && (fds[0].revents & POLLIN))
            Accept();
    }
    LogLine("stopping: ending %zu client session(s)", clients_.size());
    StopClients();
}

// Every accepted connection gets an id, even a refused one, so log lines number connections in
// arrival order. A connection is refused once clients_ already holds maxClients sessions.
void TlsListener::Accept()
{
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const int id = nextId_++;
    if (static_cast<int>(clients_.size()) >= context_.options.maxClients) {
        LogLine("client %d: refused, %d clients are being served already", id, context_.options.maxClients);
        close(fd);
        return;
    }
    SetTimeout(fd, SO_RCVTIMEO, context_.options.idleTimeoutSeconds);
    SetTimeout(fd, SO_SNDTIMEO, context_.options.writeTimeoutSeconds);
    SendWithoutDelay(fd);
    {
        // The descriptor is recorded before its thread starts, so StopClients can always shut down
        // every socket that has a running session.
        std::lock_guard<std::mutex> lock(fdMutex_);
        openFds_.insert(fd);
    }
    // The Client is in clients_ before its thread starts. The reference the thread gets stays
    // valid until ReapFinished or StopClients joins that thread and erases it.
    auto client = std::make_unique<Client>();
    Client& ref = *client;
    clients_.push_back(std::move(client));
    ref.thread = std::thread([this, fd, id, &ref] { RunClient(fd, id, ref); });
}

// Runs on the client's own thread. The inner scope destroys the TlsStream, and with it the SSL
// object, before the descriptor is closed. The descriptor leaves openFds_ before close, so
// StopClients never shuts down a number that a later accept has reused.
void TlsListener::RunClient(int fd, int id, Client& client)
{
    LogLine("client %d: connected", id);
    {
        TlsStream stream(tls_.Get(), fd);
        std::string error;
        if (stream.Handshake(error)) {
            ClientChannel channel(stream, context_.stop);
            Session(channel, context_, id).Run();
            channel.Close(true);
        } else {
            LogLine("client %d: TLS handshake failed: %s", id, error.c_str());
        }
    }
    {
        std::lock_guard<std::mutex> lock(fdMutex_);
        openFds_.erase(fd);
    }
    close(fd);
    // done is the thread's last step, so the join in ReapFinished only waits for the thread to
    // return.
    client.done = true;
}

// Runs only on the accepting thread, the only one that touches clients_.
void TlsListener::ReapFinished()
{
    for (auto it = clients_.begin(); it != clients_.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

// shutdown, not close, is used here. It makes blocked SSL reads and writes fail while each thread
// still owns and closes its own descriptor. Serve and the destructor both call this, and the
// second call finds the list already empty.
void TlsListener::StopClients()
{
    {
        // Waking every blocked read and write ends each session at its next step.
        std::lock_guard<std::mutex> lock(fdMutex_);
        for (int fd : openFds_)
            shutdown(fd, SHUT_RDWR);
    }
    for (auto& client : clients_)
        if (client->thread.joinable())
            client->thread.join();
    clients_.clear();
}

}  // namespace devserver
