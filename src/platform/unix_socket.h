// SPDX-License-Identifier: MIT
// Unix domain socket files, as the agent's inter-process channel uses them.
#pragma once

#include <wx/string.h>

#include <string>

// Whether `path` fits into a socket address; a longer one cannot be listened on or connected to.
bool FitsSocketAddress(const wxString& path);

// True when some program accepts connections on the socket file at `path`. A file nobody
// listens on is left over from a program that ended without removing it.
bool SomeoneListensOn(const wxString& path);

// Only the owner may connect to the socket at `path` (mode 0600).
[[nodiscard]] bool RestrictSocketToOwner(const wxString& path);

// A non-blocking, close-on-exec stream socket listening on a new socket file at `path`; -1 with
// errno set when it cannot be made.
int ListenOnSocketFile(const std::string& path);

// A non-blocking, close-on-exec stream socket not yet connected; -1 with errno set.
int NewLocalSocket();

// Connects `fd` to the socket file at `path`: 0, or the error. EAGAIN says the listener's queue
// is full for now, ENAMETOOLONG that the path does not fit a socket address.
int ConnectToSocketFile(int fd, const std::string& path);
