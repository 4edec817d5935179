// SPDX-License-Identifier: MIT
// The sending side of the inter-process channel.
#pragma once

#include <wx/sckipc.h>

class IpcClient : public wxTCPClient {
public:
    wxConnectionBase* OnMakeConnection() override;
};

// Connects to `service` (a socket path) on its own connection, sends `data` as a request on
// `topic` and gives the receiver's answer; a program that does not listen, refuses or does not
// answer gives false.
bool SendIpcRequest(const wxString& service, const wxString& topic, const wxString& data);
