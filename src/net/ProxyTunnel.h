// SPDX-License-Identifier: MIT
// The HTTP/1.0 CONNECT exchange that turns a connection to the proxy into a tunnel to the
// server. Runs on a channel already connected to the proxy, before the TLS handshake.
#pragma once

#include "base/SensitiveValue.h"

#include <wx/string.h>

class ByteChannel;
class RunContext;

class ProxyTunnel {
public:
    ProxyTunnel(ByteChannel& channel, RunContext* task) : channel(channel), task(task) {}

    // `target` is the server as the user gave it; ":443" is added when it names no port. False
    // when the tunnel could not be opened: either an error is recorded on the channel, or the
    // task was asked for proxy credentials.
    [[nodiscard]] bool Open(const wxString& target, const SensitiveValue& authorizationHeader);

    // The request as sent: "CONNECT host:port HTTP/1.0", the authorization line if any, and
    // an empty line.
    static SensitiveValue BuildRequest(const wxString& target, const SensitiveValue& authorizationHeader);

private:
    enum class Challenge { None, Basic, OtherSchemes };

    bool SendRequest(const SensitiveValue& request);
    bool ReadStatus(wxString& status);
    // Reads header lines up to the empty line; false when the connection failed.
    bool ReadHeaders(Challenge* challenge);
    bool AskForCredentials(Challenge challenge);

    ByteChannel& channel;
    RunContext* task;
};
