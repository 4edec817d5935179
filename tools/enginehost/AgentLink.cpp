// SPDX-License-Identifier: MIT
#include "AgentLink.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A request is the four magic bytes (kMagic without its terminator), a big-endian topic length,
// the topic, a big-endian payload length, then the payload. The reply is one byte, '1' or '0'.
// Example: topic "ab" with data "xyz" is "CVI1", 00 00 00 02, "ab", 00 00 00 03, "xyz", which is
// 4+4+2+4+3 = 17 bytes.
constexpr char kMagic[] = "CVI1";
constexpr size_t kHeader = 4;
constexpr uint32_t kTopicLimit = 64;
constexpr uint32_t kPayloadLimit = 1024 * 1024;
// Serves as the server's limit on each connection's life and as the client's total time for
// SendToAgent.
constexpr std::chrono::milliseconds kDeadline{2000};

// Reads four bytes most significant first. The caller ensures that at + 4 fits in bytes. Example:
// 00 00 01 02 gives 258.
uint32_t BigEndian(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void PutBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// Fails for an empty path or one that leaves no room for its terminator in sun_path. The copy
// includes the terminating NUL.
bool Address(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True only for a socket file of this user's on which a connection is refused: left behind by
// a host that was killed. A listener whose queue is full (EAGAIN) still listens, a file that is
// no socket or is another user's is not ours to remove, and a probe that cannot tell keeps the
// file too. The probe does not block, so a listener that never accepts cannot hold it.
bool IsStaleSocket(const std::string& path, const sockaddr_un& address)
{
    // lstat does not follow links, so a link pointing at a socket is not treated as one.
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != geteuid())
        return false;
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool refused =
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
    close(probe);
    return refused;
}

// Readable and error conditions both call the same function. A hang-up is then seen by the read
// path as recv returning 0 or an error.
class Callbacks : public wxEventLoopSourceHandler {
public:
    explicit Callbacks(std::function<void()> ready) : ready_(std::move(ready)) {}
    void OnReadWaiting() override { ready_(); }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override { ready_(); }

private:
    std::function<void()> ready_;
};

// The milliseconds left before end, clamped at 0. A 0 makes poll return at once.
int Remaining(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Retries after EINTR with the time recomputed. True only when the descriptor became ready before
// end. False on time-out or error.
bool Await(int fd, short events, Clock::time_point end)
{
    pollfd entry{fd, events, 0};
    int ready;
    while ((ready = poll(&entry, 1, Remaining(end))) < 0 && errno == EINTR) {
    }
    return ready > 0;
}

}  // namespace

// bytes collects a request across several reads. since is the accept time, checked against
// kDeadline. finished marks the peer for Tidy.
struct HostServer::Peer {
    int fd = -1;
    std::string bytes;
    Clock::time_point since = Clock::now();
    bool finished = false;
    std::unique_ptr<wxEventLoopSourceHandler> callbacks;
    std::unique_ptr<wxEventLoopSource> source;
};

HostServer::HostServer(Handler handler) : handler_(std::move(handler))
{
    timer_.Bind(wxEVT_TIMER, &HostServer::OnTimer, this);
}

// Each peer's event source is removed before its descriptor is closed. The socket file is unlinked
// only when this object bound it, since a failed Create resets listenFd_ to -1.
HostServer::~HostServer()
{
    timer_.Stop();
    for (auto& [fd, peer] : peers_) {
        peer->source.reset();
        close(fd);
    }
    listenSource_.reset();
    if (listenFd_ >= 0) {
        close(listenFd_);
        unlink(path_.c_str());
    }
}

// Binds the path and listens. With accept false, nothing is registered with the event loop. With
// accept true, incoming connections are handled, and a 250 ms timer enforces the deadline. Returns
// false for a bad path, a failed bind or listen, or a failed registration.
bool HostServer::Create(const wxString& path, bool accept)
{
    path_ = path.utf8_string();
    sockaddr_un address;
    if (!Address(path_, address))
        return false;
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return false;
    // On EADDRINUSE, the existing file is removed only when IsStaleSocket proves it abandoned, and
    // the bind is retried once.
    int bound = bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A host that was killed leaves its socket file behind; one that still answers keeps it.
    if (bound != 0 && errno == EADDRINUSE && IsStaleSocket(path_, address)) {
        unlink(path_.c_str());
        bound = bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    if (bound != 0 || listen(listenFd_, 16) != 0) {
        // The socket file is somebody else's: the destructor must not remove it.
        close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    if (!accept)
        return true;
    listenCallbacks_ = std::make_unique<Callbacks>([this] { AcceptAll(); });
    listenSource_.reset(wxEventLoopBase::AddSourceForFD(listenFd_, listenCallbacks_.get(),
                                                        wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION));
    timer_.Start(250);
    return listenSource_ != nullptr;
}

// The listening socket is non-blocking, so this drains every pending connection and stops at
// EAGAIN or another accept error. Peers are keyed by their descriptor.
void HostServer::AcceptAll()
{
    int fd;
    while ((fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) {
        auto peer = std::make_unique<Peer>();
        peer->fd = fd;
        peer->callbacks = std::make_unique<Callbacks>([this, fd] { ReadFrom(fd); });
        peer->source.reset(wxEventLoopBase::AddSourceForFD(fd, peer->callbacks.get(),
                                                           wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION));
        peers_[fd] = std::move(peer);
    }
}

// inCallback_ keeps Tidy from destroying a Peer while its own callback runs, which is why Tidy is
// only queued with CallAfter. Reading continues until EAGAIN, end of stream, or a finished
// request.
void HostServer::ReadFrom(int fd)
{
    const auto found = peers_.find(fd);
    if (found == peers_.end() || found->second->finished || inCallback_)
        return;
    Peer& peer = *found->second;
    inCallback_ = true;
    char chunk[16384];
    for (;;) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        // n == 0 means the peer closed. A negative n is any error other than EINTR or EAGAIN. Both
        // finish the peer.
        if (n <= 0) {
            Finish(peer);
            break;
        }
        peer.bytes.append(chunk, static_cast<size_t>(n));
        if (TryAnswer(peer))
            break;
    }
    inCallback_ = false;
    CallAfter([this] { Tidy(); });
}

// Returns false while more bytes are needed, and true once the peer is finished, whether answered
// or refused. The magic is checked as soon as four bytes are in. Each length is checked before
// waiting for its body, so a declared payload over 1,048,576 bytes is refused without being
// buffered.
bool HostServer::TryAnswer(Peer& peer)
{
    const std::string& b = peer.bytes;
    const auto refuse = [&](const char* why) {
        fprintf(stderr, "corvane-engine-host: request refused: %s\n", why);
        Finish(peer);
        return true;
    };
    if (b.size() >= kHeader && b.compare(0, kHeader, kMagic) != 0)
        return refuse("no magic");
    if (b.size() < kHeader + 4)
        return false;
    const uint32_t topicLength = BigEndian(b, kHeader);
    if (topicLength > kTopicLimit)
        return refuse("topic too long");
    const size_t payloadAt = kHeader + 4 + topicLength;
    if (b.size() < payloadAt + 4)
        return false;
    const uint32_t payloadLength = BigEndian(b, payloadAt);
    if (payloadLength > kPayloadLimit)
        return refuse("payload too long");
    if (b.size() < payloadAt + 4 + payloadLength)
        return false;
    const std::string topic = b.substr(kHeader + 4, topicLength);
    const std::string data = b.substr(payloadAt + 4, payloadLength);
    // Only a true result from the handler answers '1'. A failed send is ignored, and MSG_NOSIGNAL
    // keeps a closed peer from raising SIGPIPE.
    const char answer = handler_(topic, data) ? '1' : '0';
    (void)send(peer.fd, &answer, 1, MSG_NOSIGNAL);
    Finish(peer);
    return true;
}

// The loop stops watching now; the descriptor and the callbacks object go in Tidy, outside the
// loop's call for them.
void HostServer::Finish(Peer& peer)
{
    // Marks the peer done and stops watching it. The descriptor is only shut down here, not
    // closed, so the number cannot be reused before Tidy erases the entry.
    peer.finished = true;
    peer.source.reset();
    shutdown(peer.fd, SHUT_RDWR);
}

// Does nothing while a read callback is running. Otherwise it closes and erases every finished
// peer.
void HostServer::Tidy()
{
    if (inCallback_)
        return;
    for (auto it = peers_.begin(); it != peers_.end();) {
        if (it->second->finished) {
            it->second->source.reset();
            close(it->first);
            it = peers_.erase(it);
        } else {
            ++it;
        }
    }
}

// A peer still open kDeadline after its accept is finished, whatever it has sent so far.
void HostServer::OnTimer(wxTimerEvent&)
{
    for (auto& [fd, peer] : peers_) {
        if (!peer->finished && Clock::now() - peer->since > kDeadline)
            Finish(*peer);
    }
    Tidy();
}

// Returns false at once when the path, topic or payload would not pass the server's own checks.
// connect is retried every 10 ms while it fails with EAGAIN or EINTR and time remains. The whole
// exchange shares one kDeadline budget.
bool SendToAgent(const std::string& socketPath, const std::string& topic, const std::string& data)
{
    const Clock::time_point end = Clock::now() + kDeadline;
    sockaddr_un address;
    if (!Address(socketPath, address) || topic.size() > kTopicLimit || data.size() > kPayloadLimit)
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int result;
    while ((result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           (errno == EAGAIN || errno == EINTR) && Remaining(end) > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string request(kMagic, kHeader);
    PutBigEndian(request, static_cast<uint32_t>(topic.size()));
    request += topic;
    PutBigEndian(request, static_cast<uint32_t>(data.size()));
    request += data;
    size_t sent = 0;
    while (result == 0 && sent < request.size()) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else if (!(n < 0 && (errno == EAGAIN || errno == EINTR) && Await(fd, POLLOUT, end)))
            result = -1;
    }
    // answer starts as '0', so any failure to send or to read one reply byte makes the call return
    // false.
    char answer = '0';
    while (result == 0) {
        const ssize_t n = recv(fd, &answer, 1, 0);
        if (n == 1)
            break;
        if (!(n < 0 && (errno == EAGAIN || errno == EINTR) && Await(fd, POLLIN, end)))
            result = -1;
    }
    close(fd);
    return result == 0 && answer == '1';
}
