// SPDX-License-Identifier: MIT
#include "engines/IpcServer.h"

#include "engines/IpcConnection.h"

wxConnectionBase* IpcServer::OnAcceptConnection(const wxString&)
{
    // Each accepted connection gets its own IpcConnection, all sharing the server's one
    // UrlRouting.
    return new IpcConnection(routing);
}
