// SPDX-License-Identifier: MIT
// The channel the protocol client runs on.
//
// TEMPORARY: the TLS channel is not in the tree yet, so the protocol runs over the plain socket
// channel below, which offers the same construction and Connect. When the TLS channel arrives,
// the alias becomes `using CKwProtoBase = CKwSSL;` (and this class goes).
#pragma once

#include "net/CKwCommonIo.h"

#include <wx/string.h>

class CKwPlainChannel : public CKwCommonIo {
public:
    explicit CKwPlainChannel(IConnectionTask* task);
    ~CKwPlainChannel() override;

    // Reaches `server` ("host" for port 443, or "host:port") directly.
    [[nodiscard]] bool Connect(const wxString& server);

protected:
    void Close() override { CloseSocket(); }
};

using CKwProtoBase = CKwPlainChannel;  // becomes CKwSSL
