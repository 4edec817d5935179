// SPDX-License-Identifier: MIT
#include "protocol/CKwProtoBase.h"

#include "net/HostPort.h"

#include <wx/intl.h>

namespace {

// Used whenever the server name has no colon.
constexpr unsigned kDefaultPort = 443;
constexpr unsigned kMaxAddresses = 32;

}  // namespace

CKwPlainChannel::CKwPlainChannel(IConnectionTask* task) : CKwCommonIo(task, "SSL connection") {}

CKwPlainChannel::~CKwPlainChannel()
{
    CloseSocket();
}

bool CKwPlainChannel::Connect(const wxString& server)
{
    wxString host = server;
    uint16_t port = kDefaultPort;
    wxString reason;
    // A name without ":" is taken whole as the host with port 443. Only names containing one go
    // through ParseHostPort.
    if (server.Find(':') != wxNOT_FOUND && !ParseHostPort(server, host, port, &reason)) {
        SetError(kErrorLocal, _("Invalid server name: ") + reason, false);
        return false;
    }
    // Resolve fills at most 32 entries, and `count` says how many. QuickConnect receives them with
    // the "host:port" text.
    AddressEntry entries[kMaxAddresses];
    unsigned count = 0;
    if (!Resolve(host, port, entries, kMaxAddresses, count) ||
        !QuickConnect(wxString::Format("%s:%u", host, unsigned{port}), entries, count))
        return false;
    // The channel is marked open only after a connection succeeded.
    SetOpenFlag(true);
    return true;
}
