// SPDX-License-Identifier: MIT
// One connection of the inter-process channel. Every command travels as one request on a
// connection of its own: the topic is the command word, the item its payload, and the receiver
// answers the one-byte text "1" (yes) or "0" (no). (The framework's execute request returns
// once the bytes are written and would turn every refusal into a yes.)
#pragma once

#include <wx/sckipc.h>

class UrlRouting;

class IpcConnection : public wxTCPConnection {
public:
    // A connection the server accepted: its requests are carried out with `routing`. The
    // framework deletes it when the other side disconnects.
    explicit IpcConnection(UrlRouting& urlRouting) : routing(&urlRouting) {}
    // A connection this side opened to send requests; its opener deletes it.
    IpcConnection() = default;

    const void* OnRequest(const wxString& topic, const wxString& item, size_t* size, wxIPCFormat format) override;
    // Executes carry no answer; no command is accepted that way.
    bool OnExecute(const wxString& topic, const void* data, size_t size, wxIPCFormat format) override;
    bool OnDisconnect() override;

private:
    UrlRouting* routing = nullptr;
};
