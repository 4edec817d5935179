// SPDX-License-Identifier: MIT
// Unix domain socket files, as the agent's inter-process channel uses them.
#pragma once

#include <wx/string.h>

// Whether `path` fits into a socket address; a longer one cannot be listened on or connected to.
bool FitsSocketAddress(const wxString& path);

// True when some program accepts connections on the socket file at `path`. A file nobody
// listens on is left over from a program that ended without removing it.
bool SomeoneListensOn(const wxString& path);

// Only the owner may connect to the socket at `path` (mode 0600).
[[nodiscard]] bool RestrictSocketToOwner(const wxString& path);
