// SPDX-License-Identifier: MIT
// The listening socket and the client threads: each accepted connection gets its own thread
// with its TLS handshake and session, so a slow or silent client never holds up the others.
#pragma once

#include "Session.h"
#include "TlsContext.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace devserver {

class TlsListener {
public:
    TlsListener(const TlsContext& tls, const ServerContext& context);
    ~TlsListener();
    TlsListener(const TlsListener&) = delete;
    TlsListener& operator=(const TlsListener&) = delete;

    [[nodiscard]] bool Listen(const std::string& host, int port, std::string& error);
    int Port() const { return port_; }
    // Accepts clients until the stop flag is raised, then ends every session and returns.
    void Serve();

private:
    struct Client {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void Accept();
    void RunClient(int fd, int id, Client& client);
    void ReapFinished();
    void StopClients();

    const TlsContext& tls_;
    const ServerContext& context_;
    int listenFd_ = -1;
    int port_ = 0;
    int nextId_ = 1;
    std::list<std::unique_ptr<Client>> clients_;  // touched by the accepting thread only
    std::mutex fdMutex_;
    std::set<int> openFds_;
};

}  // namespace devserver
