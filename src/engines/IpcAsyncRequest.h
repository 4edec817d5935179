// SPDX-License-Identifier: MIT
// One request sent while the event loop goes on: the connection, the writing and the wait for
// the answer are driven by the loop, with the same deadline and log lines as SendIpcRequest.
// `done` gets the answer exactly once, from the event loop and never from the constructor; it
// may destroy the request. Destroying the request earlier cancels it and `done` is not called.
#pragma once

#include "engines/IpcFrame.h"
#include "platform/owned_fd.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class wxEventLoopSource;

class IpcAsyncRequest : public wxEvtHandler {
public:
    using Done = std::function<void(bool yes)>;

    IpcAsyncRequest(const wxString& service, const wxString& topic, const wxString& data, Done done,
                    std::chrono::milliseconds deadline = kIpcDeadline);
    ~IpcAsyncRequest() override;
    IpcAsyncRequest(const IpcAsyncRequest&) = delete;
    IpcAsyncRequest& operator=(const IpcAsyncRequest&) = delete;

private:
    class Callbacks;
    enum class Stage { kConnecting, kWriting, kWaitingForAnswer, kFinished };

    void TryConnect();
    void Connected();
    void Watch(int flags);
    void Progress();
    void Write();
    void ReadAnswer();
    void OnTick(wxTimerEvent& event);
    void Finish(bool yes);

    wxString service;
    wxString topic;
    wxString data;
    Done done;
    std::chrono::milliseconds deadline;
    std::chrono::steady_clock::time_point giveUpAt;
    std::string request;
    size_t written = 0;
    Stage stage = Stage::kConnecting;
    OwnedFd socket;
    std::unique_ptr<Callbacks> callbacks;
    std::unique_ptr<wxEventLoopSource> source;
    wxTimer ticks;
};
