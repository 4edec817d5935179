// SPDX-License-Identifier: MIT
// The host's side of the channel described in docs/ipc.md: each command is one request on a
// connection of its own ("CVI1", topic and payload after 32-bit big-endian lengths), answered
// with the byte '1' or '0', after which the receiver closes.
#pragma once

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

class wxEventLoopSource;
class wxEventLoopSourceHandler;

class HostServer : public wxEvtHandler {
public:
    using Handler = std::function<bool(const std::string& topic, const std::string& data)>;
    explicit HostServer(Handler handler);
    ~HostServer() override;

    // Listens on a new socket file at `path`. Without `accept`, connections are left waiting
    // unaccepted: a program that hangs before it serves anybody.
    bool Create(const wxString& path, bool accept = true);

private:
    struct Peer;

    void AcceptAll();
    void ReadFrom(int fd);
    // Answers a complete request; false while more bytes are needed.
    bool TryAnswer(Peer& peer);
    void Finish(Peer& peer);
    void Tidy();
    void OnTimer(wxTimerEvent& event);

    Handler handler_;
    std::string path_;
    int listenFd_ = -1;
    std::unique_ptr<wxEventLoopSourceHandler> listenCallbacks_;
    std::unique_ptr<wxEventLoopSource> listenSource_;
    std::map<int, std::unique_ptr<Peer>> peers_;
    wxTimer timer_;
    bool inCallback_ = false;
};

// Sends one command to the agent listening at `socketPath`; the agent's answer, no when it
// cannot be reached or does not answer within two seconds.
bool SendToAgent(const std::string& socketPath, const std::string& topic, const std::string& data);
