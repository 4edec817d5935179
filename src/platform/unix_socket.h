// SPDX-License-Identifier: MIT
// Unix domain socket files, as the agent's inter-process channel uses them.
#pragma once

#include <wx/string.h>

#include <string>

// Whether `path` fits into a socket address; a longer one cannot be listened on or connected to.
bool FitsSocketAddress(const wxString& path);

enum class SocketFileState {
    kAbsent,     // nothing at the path
    kListening,  // a program accepts connections there (or will: its queue is full)
    kStale,      // a socket file of this user's that nobody listens on: left over from a program
                 // that ended without removing it, and the only kind that may be removed
    kOther,      // something else: not a socket, another user's, or no clear answer
};

// What is at `path`, for a program about to listen there.
SocketFileState ExamineSocketFile(const wxString& path);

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
