// SPDX-License-Identifier: MIT
#include "engines/IpcConnection.h"

#include "base/Log.h"
#include "engines/IncomingCommands.h"

namespace {

// Answers outlive the handler: the framework sends them after OnRequest has returned.
constexpr char kYes[] = "1";
constexpr char kNo[] = "0";

}  // namespace

const void* IpcConnection::OnRequest(const wxString& topic, const wxString& item, size_t* size, wxIPCFormat)
{
    const bool answer = routing != nullptr && DispatchIncomingCommand(topic.utf8_string(), item.utf8_string(), *routing);
    *size = 2;
    return answer ? kYes : kNo;
}

bool IpcConnection::OnExecute(const wxString& topic, const void*, size_t, wxIPCFormat)
{
    LogPrintfWide("IPC %s refused: commands are requests", topic);
    return false;
}

bool IpcConnection::OnDisconnect()
{
    // The opener still holds a connection whose peer went away in the middle of a request.
    if (routing == nullptr)
        return true;
    delete this;
    return true;
}
