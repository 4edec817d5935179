// SPDX-License-Identifier: MIT
// The host's side of the IPC conventions: each command is one request on a connection of its
// own (topic = command word, item = payload), answered with "1" or "0".
#pragma once

#include <wx/sckipc.h>

#include <functional>
#include <string>

class HostServer : public wxTCPServer {
public:
    using Handler = std::function<bool(const std::string& topic, const std::string& data)>;
    explicit HostServer(Handler handler) : handler_(std::move(handler)) {}
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

private:
    Handler handler_;
};

// Sends one command to the agent listening at `socketPath`; the agent's answer.
bool SendToAgent(const std::string& socketPath, const std::string& topic, const std::string& data);
