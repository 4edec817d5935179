// SPDX-License-Identifier: MIT
// The four classes of connection failures, shared by the transport, the protocol and the
// connection task (which decides what to offer the user by them). The numbers appear in the
// log ("CKwTask: event 504/<class>"), so they never change.
#pragma once

enum class ErrorClass : int {
    Local = 1,           // local or input/output failure
    Server = 2,          // the server cannot be reached, or was lost
    Protocol = 3,
    Authentication = 4,
};
