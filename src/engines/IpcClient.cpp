// SPDX-License-Identifier: MIT
#include "engines/IpcClient.h"

#include "base/FrameworkErrorScope.h"
#include "base/Log.h"
#include "base/UrlPasswords.h"
#include "engines/IpcConnection.h"

#include <cstring>
#include <memory>

namespace {

// Clients always name the local host; the service alone picks the socket.
constexpr char kLocalHost[] = "localhost";

// A reply counts as yes only when it holds at least one byte and that byte is '1'. A null or empty
// reply, as from a receiver that did not answer, is no.
bool IsYes(const void* reply, size_t size)
{
    return reply != nullptr && size >= 1 && *static_cast<const char*>(reply) == '1';
}

}  // namespace

wxConnectionBase* IpcClient::OnMakeConnection()
{
    // Whatever MakeConnection returns in SendIpcRequest is built here. It has no routing, so it
    // only sends, and SendIpcRequest owns it through a unique_ptr.
    return new IpcConnection;
}

bool SendIpcRequest(const wxString& service, const wxString& topic, const wxString& data)
{
    FrameworkErrorScope quiet;
    IpcClient client;
    LogPrintfWide("IPC Connection: %s", service);
    std::unique_ptr<wxConnectionBase> connection(client.MakeConnection(kLocalHost, service, topic));
    if (!connection) {
        LogPrintf("IPC Connection failed\n");
        return false;
    }
    LogPrintfWide("IPC Execute %s(%s)\n", topic, HideUrlPasswords(data));
    size_t size = 0;
    const void* reply = connection->Request(data, &size, wxIPC_TEXT);
    const bool answer = IsYes(reply, size);
    LogPrintfWide("IPC Execute %s rc=%d\n", topic, answer ? 1 : 0);
    // The connection is disconnected here and then deleted by the unique_ptr when the function
    // returns.
    connection->Disconnect();
    return answer;
}
