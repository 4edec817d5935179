// SPDX-License-Identifier: MIT
// The last way to a Kerberos ticket: a helper program that imports the operating system's
// logon ticket into the Kerberos credential cache.
#pragma once

// True when the helper ran (whatever its outcome), so that a ticket is worth asking for again.
[[nodiscard]] bool RunImportProgram();
