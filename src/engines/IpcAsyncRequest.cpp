// SPDX-License-Identifier: MIT
#include "engines/IpcAsyncRequest.h"

#include "engines/IpcRequest.h"
#include "platform/unix_socket.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <sys/socket.h>

#include <cerrno>

namespace {

// How often the deadline is looked at, and a full listener queue tried again.
constexpr int kTickMs = 20;

}  // namespace

class IpcAsyncRequest::Callbacks : public wxEventLoopSourceHandler {
public:
    explicit Callbacks(IpcAsyncRequest& request) : owner(request) {}
    void OnReadWaiting() override { owner.Progress(); }
    void OnWriteWaiting() override { owner.Progress(); }
    void OnExceptionWaiting() override { owner.Progress(); }

private:
    IpcAsyncRequest& owner;
};

IpcAsyncRequest::IpcAsyncRequest(const wxString& serviceName, const wxString& requestTopic, const wxString& payload,
                                 Done whenDone, std::chrono::milliseconds requestDeadline)
    : service(serviceName), topic(requestTopic), data(payload), done(std::move(whenDone)), deadline(requestDeadline),
      giveUpAt(std::chrono::steady_clock::now() + requestDeadline), callbacks(std::make_unique<Callbacks>(*this))
{
    ticks.Bind(wxEVT_TIMER, &IpcAsyncRequest::OnTick, this);
    ipc_request_log::Connecting(service);
    const std::optional<std::string> encoded = EncodeIpcRequest(topic.utf8_string(), data.utf8_string());
    socket.Reset(NewLocalSocket());
    if (!encoded || !socket.Valid()) {
        ipc_request_log::ConnectionFailed();
        Finish(false);
        return;
    }
    request = *encoded;
    ticks.Start(kTickMs);
    TryConnect();
}

IpcAsyncRequest::~IpcAsyncRequest()
{
    ticks.Stop();
    source.reset();
}

void IpcAsyncRequest::TryConnect()
{
    const int error = ConnectToSocketFile(socket.Get(), service.utf8_string());
    // A full queue is tried again at the next tick.
    if (error == EAGAIN || error == EINTR)
        return;
    if (error != 0 && error != EINPROGRESS) {
        ipc_request_log::ConnectionFailed();
        Finish(false);
        return;
    }
    ipc_request_log::Sending(topic, data);
    stage = Stage::kWriting;
    Watch(wxEVENT_SOURCE_OUTPUT | wxEVENT_SOURCE_EXCEPTION);
}

void IpcAsyncRequest::Watch(int flags)
{
    // The handler object stays; only the loop's registration is replaced.
    source.reset();
    source.reset(wxEventLoopBase::AddSourceForFD(socket.Get(), callbacks.get(), flags));
}

void IpcAsyncRequest::Progress()
{
    if (stage == Stage::kWriting)
        Write();
    else if (stage == Stage::kWaitingForAnswer)
        ReadAnswer();
}

void IpcAsyncRequest::Write()
{
    while (written < request.size()) {
        const ssize_t n = send(socket.Get(), request.data() + written, request.size() - written, MSG_NOSIGNAL);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // The receiver closed before taking all of it: it refused the request.
        ipc_request_log::Answered(topic, false);
        Finish(false);
        return;
    }
    stage = Stage::kWaitingForAnswer;
    Watch(wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION);
}

void IpcAsyncRequest::ReadAnswer()
{
    char answer = kIpcNo;
    const ssize_t n = recv(socket.Get(), &answer, 1, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    const bool yes = n == 1 && answer == kIpcYes;
    ipc_request_log::Answered(topic, yes);
    Finish(yes);
}

void IpcAsyncRequest::OnTick(wxTimerEvent&)
{
    if (stage == Stage::kFinished)
        return;
    if (std::chrono::steady_clock::now() >= giveUpAt) {
        ipc_request_log::GaveUp(topic, deadline);
        ipc_request_log::Answered(topic, false);
        Finish(false);
        return;
    }
    if (stage == Stage::kConnecting)
        TryConnect();
}

// The answer is handed over from a queued call: `done` may destroy this request, which must not
// happen inside a callback of the loop that still uses its handler.
void IpcAsyncRequest::Finish(bool yes)
{
    if (stage == Stage::kFinished)
        return;
    stage = Stage::kFinished;
    ticks.Stop();
    // The loop stops watching at once (a closed peer would keep it busy); the handler object stays.
    source.reset();
    CallAfter([this, yes] {
        socket.Reset();
        Done callback = std::move(done);
        if (callback)
            callback(yes);
    });
}
