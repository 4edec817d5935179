// SPDX-License-Identifier: MIT
// The four classes of connection failures, shared by the transport, the protocol and the
// connection task (which decides what to offer the user by them).
#pragma once

enum ConnectionErrorClass : int {
    kErrorLocal = 1,           // local or input/output failure
    kErrorServer = 2,          // the server cannot be reached, or was lost
    kErrorProtocol = 3,
    kErrorAuthentication = 4,
};
