// SPDX-License-Identifier: MIT
#include "ProtoTestSupport.h"

#include "task/ConnectionWorker.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

PeerProto::PeerProto(RunContext* task) : ProtocolClient(task)
{
    Open();
}

PeerProto::PeerProto(ConnectionWorker& worker) : ProtocolClient(&worker), viaWorker(true)
{
    Open();
}

PeerProto::~PeerProto()
{
    CloseSocket();
    if (serverEnd >= 0)
        ::close(serverEnd);
}

void PeerProto::Open()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        throw std::runtime_error("socketpair failed");
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    socket = ends[0];
    flags = IO_CONNECTED | IO_OPEN;
    serverEnd = ends[1];
}

void PeerProto::Reply(const std::string& bytes)
{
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
        const ssize_t n = ::recv(serverEnd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n <= 0)
            return bytes;
        bytes.append(chunk, static_cast<size_t>(n));
    }
}

void PeerProto::ReportProgress(int percent)
{
    progress.push_back(percent);
    ProtocolClient::ReportProgress(percent);
}

wxString PeerProto::AskChallenge(const wxString& challenge)
{
    if (viaWorker)
        return ProtocolClient::AskChallenge(challenge);
    challenges.push_back(challenge.utf8_string());
    if (challenges.size() > answers.size())
        return wxString();
    return wxString::FromUTF8(answers[challenges.size() - 1]);
}

