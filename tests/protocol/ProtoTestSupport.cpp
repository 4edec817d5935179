// SPDX-License-Identifier: MIT
#include "ProtoTestSupport.h"

#include "net/SocketTransport.h"
#include "task/ConnectionWorker.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

// The socket transport that keeps a copy of what each send carried.
class RecordingSocket : public SocketTransport {
public:
    // Holds a reference to the vector it appends to, so that vector must outlive the transport; in
    // PeerProto the client, which owns this transport, is declared after writes and is therefore
    // destroyed first.
    RecordingSocket(int socket, TransportOwner& owner, std::vector<std::string>& writes)
        : SocketTransport(socket, owner), writes(writes)
    {
    }
    long Send(const void* data, size_t length) override
    {
        // The base send may take fewer bytes than asked, so only the bytes it reports as sent are
        // recorded. For example, 10 of 15 bytes records a 10-byte entry. A failed or empty send
        // records nothing, so each entry is one send that moved bytes.
        const long sent = SocketTransport::Send(data, length);
        if (sent > 0)
            writes.emplace_back(static_cast<const char*>(data), static_cast<size_t>(sent));
        return sent;
    }

private:
    std::vector<std::string>& writes;
};

}  // namespace

// The task may be null. The peer then answers for itself: it is not cancelled, it gives the base
// certificate decision, and it drops what it is told.
PeerProto::PeerProto(RunContext* runTask) : task(runTask)
{
    Open();
}

// Marks the run as going through a worker, so that challenges are passed to the worker and the
// answers list is not used.
PeerProto::PeerProto(ConnectionWorker& worker) : task(&worker), viaWorker(true)
{
    Open();
}

PeerProto::~PeerProto()
{
    // Only the server end is closed here; the client end was handed to the transport in Open.
    if (serverEnd >= 0)
        ::close(serverEnd);
}

void PeerProto::Open()
{
    int ends[2];
    // A connected pair of local stream sockets: the client end is ends[0], and the test plays the
    // server on ends[1].
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        throw std::runtime_error("socketpair failed");
    // Only the client end is made non-blocking. The server end stays blocking for Reply, while
    // Sent asks per call not to wait.
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    client.UseTransport(std::make_unique<RecordingSocket>(ends[0], client.Channel(), writes));
    serverEnd = ends[1];
}

void PeerProto::Reply(const std::string& bytes)
{
    // A write may take only part of the bytes, so the loop resumes at the offset written so far. A
    // zero or negative result throws rather than looping forever.
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(serverEnd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            throw std::runtime_error("reply not written");
        written += static_cast<size_t>(n);
    }
}

void PeerProto::EndReplies()
{
    ::shutdown(serverEnd, SHUT_WR);
}

std::string PeerProto::Sent()
{
    std::string bytes;
    char chunk[4096];
    for (;;) {
        // MSG_DONTWAIT returns what is already buffered without waiting for more. A result of zero
        // or less ends the loop and yields what was collected. That covers nothing pending, the
        // peer closed, or an error. Bytes read here are consumed, so a later call returns only
        // newer ones.
        const ssize_t n = ::recv(serverEnd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n <= 0)
            return bytes;
        bytes.append(chunk, static_cast<size_t>(n));
    }
}

void PeerProto::ReportFailure(ErrorClass errorClass, const wxString& text)
{
    if (task != nullptr)
        task->ReportFailure(errorClass, text);
}

void PeerProto::SetStep(RunStep step)
{
    if (task != nullptr)
        task->SetStep(step);
}

void PeerProto::RequestProxyCredentials(const wxString& text)
{
    if (task != nullptr)
        task->RequestProxyCredentials(text);
}

void PeerProto::SetProgress(int percent)
{
    // Progress is recorded even when there is no task, so tests built on nullptr can still check
    // the percentages.
    progress.push_back(percent);
    if (task != nullptr)
        task->SetProgress(percent);
}

void PeerProto::SetDetail(const wxString& text)
{
    if (task != nullptr)
        task->SetDetail(text);
}

bool PeerProto::AskCertificateDecision(TlsChannel& channel)
{
    // Without a task, the base RunContext decision is used.
    return task != nullptr ? task->AskCertificateDecision(channel) : RunContext::AskCertificateDecision(channel);
}

wxString PeerProto::AskChallengeResponse(const wxString& challenge)
{
    // Here task is never null, because the worker constructor took a reference.
    if (viaWorker)
        return task->AskChallengeResponse(challenge);
    challenges.push_back(challenge.utf8_string());
    // The nth challenge gets answers[n-1]. Once the answers run out, an empty string is returned,
    // which counts as dismissing the prompt. With answers {"111"}, the first challenge gets "111"
    // and the second gets an empty string.
    if (challenges.size() > answers.size())
        return wxString();
    return wxString::FromUTF8(answers[challenges.size() - 1]);
}
