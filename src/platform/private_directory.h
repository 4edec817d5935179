// SPDX-License-Identifier: MIT
// Directories that hold what only the user may reach, such as the sockets other programs
// command the agent through.
#pragma once

#include <wx/string.h>

// Creates `path` with its missing parents (mode 0700) or checks the existing one. It must be a
// directory, not a link to one, owned by the current user, and neither readable, writable nor
// enterable by anybody else; otherwise the answer is false with the reason in `problem`.
[[nodiscard]] bool PreparePrivateDirectory(const wxString& path, wxString& problem);

// `path` is an existing directory (or a link to one) that belongs to the current user.
bool IsOwnDirectory(const wxString& path);
