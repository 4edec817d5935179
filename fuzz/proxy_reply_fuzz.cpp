// SPDX-License-Identifier: MIT
// Whatever a proxy answers to CONNECT, and whatever text is offered as host and port: never a
// crash, never a read past the input, and an open tunnel only after a 200 status.
#include "net/ByteChannel.h"
#include "net/HostPort.h"
#include "net/ProxyTunnel.h"
#include "net/RunContext.h"
#include "net/SocketTransport.h"

#include <wx/init.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

struct SilentTask : RunContext {
    bool IsCancelled() override { return false; }
    void ReportFailure(ErrorClass, const wxString&) override {}
    void SetStep(RunStep) override {}
    void RequestProxyCredentials(const wxString&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer toolkit;
    wxString host;
    uint16_t port = 0;
    (void)ParseHostPort(wxString::FromUTF8(reinterpret_cast<const char*>(data), size), host, port);

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // The whole reply is there before the exchange starts; the peer then hangs up.
    const size_t fits = size < 100000 ? size : 100000;
    if (write(fds[1], data, fits) < 0) {
        close(fds[1]);
        close(fds[0]);
        return 0;
    }
    shutdown(fds[1], SHUT_WR);
    SilentTask task;
    ByteChannel channel(&task, "fuzz");
    auto tunnel = std::make_unique<ProxyTunnel>(std::make_unique<SocketTransport>(fds[0], channel));
    ProxyTunnel& opening = *tunnel;
    channel.Adopt(std::move(tunnel), false);
    const bool opened = opening.Open(channel, "srv.example", SensitiveValue());
    if (opened && (fits < 12 || (memcmp(data, "HTTP/1.0 200", 12) != 0 && memcmp(data, "HTTP/1.1 200", 12) != 0)))
        __builtin_trap();
    close(fds[1]);
    return 0;
}
