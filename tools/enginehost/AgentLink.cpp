// SPDX-License-Identifier: MIT
#include "AgentLink.h"

#include <memory>

namespace {

constexpr char kYes[] = "1";
constexpr char kNo[] = "0";

class HostConnection : public wxTCPConnection {
public:
    explicit HostConnection(const HostServer::Handler& handler) : handler_(handler) {}

    const void* OnRequest(const wxString& topic, const wxString& item, size_t* size, wxIPCFormat) override
    {
        *size = 2;
        return handler_(topic.utf8_string(), item.utf8_string()) ? kYes : kNo;
    }

private:
    const HostServer::Handler& handler_;
};

// A connection this side opened; its opener deletes it, also when the agent went away.
class OutgoingConnection : public wxTCPConnection {
public:
    bool OnDisconnect() override { return true; }
};

class AgentClient : public wxTCPClient {
public:
    wxConnectionBase* OnMakeConnection() override { return new OutgoingConnection; }
};

}  // namespace

wxConnectionBase* HostServer::OnAcceptConnection(const wxString&)
{
    return new HostConnection(handler_);
}

bool SendToAgent(const std::string& socketPath, const std::string& topic, const std::string& data)
{
    AgentClient client;
    std::unique_ptr<wxConnectionBase> connection(
        client.MakeConnection("localhost", wxString::FromUTF8(socketPath), wxString::FromUTF8(topic)));
    if (!connection)
        return false;
    size_t size = 0;
    const void* reply = connection->Request(wxString::FromUTF8(data), &size, wxIPC_TEXT);
    const bool yes = reply != nullptr && size >= 1 && *static_cast<const char*>(reply) == '1';
    connection->Disconnect();
    return yes;
}
