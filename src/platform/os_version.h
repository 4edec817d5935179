// SPDX-License-Identifier: MIT
// The operating system's version as the agent reports it to the server.
#pragma once

#include <wx/string.h>

// "LINUX-<major>.<minor>" of the running kernel (uname), or of the framework's OS version
// when the kernel release cannot be read.
wxString OsVersionString();

// Major and minor version of a kernel release text such as "6.1.0-18-amd64"; false when it
// does not start with two numbers.
bool ParseKernelRelease(const char* release, int& major, int& minor);

// True when the machine runs a 64-bit kernel (also for a 32-bit agent on it).
bool IsOs64Bit();
