// SPDX-License-Identifier: MIT
// The agent's listening side of the inter-process channel: a Unix socket whose path is the
// service name.
#pragma once

#include <wx/sckipc.h>

class UrlRouting;

class IpcServer : public wxTCPServer {
public:
    explicit IpcServer(UrlRouting& urlRouting) : routing(urlRouting) {}

    // Every topic is accepted; an unknown command word is refused when its request arrives.
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

private:
    UrlRouting& routing;
};
