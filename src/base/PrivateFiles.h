// SPDX-License-Identifier: MIT
// Files and directories only their owner may reach: the agent's data directory and what it
// keeps there (backup configuration, cache.json, the log), and the session directories with the
// settings files written for engines, which may carry tokens and site data.
//
// Nothing here logs: the log itself creates its directory with these helpers.
#pragma once

#include <wx/string.h>

#include <cstddef>

// Creates `dir` and its missing parents, each new one with mode 0700 whatever the umask. A
// directory that exists already is left as it is. True when `dir` is a directory afterwards.
[[nodiscard]] bool MakePrivateDirectories(const wxString& dir);

// Narrows an existing directory of the agent's own to mode 0700: only a real directory (not a
// link to one) that belongs to this user is changed. Never call it on a directory the user or
// an administrator chose (a temporary or shared directory): they decide who reaches those.
void NarrowOwnDirectory(const wxString& dir);

// MakePrivateDirectories, then NarrowOwnDirectory: a directory the agent owns, created or reused.
[[nodiscard]] bool PrepareOwnDirectory(const wxString& dir);

// Writes `length` bytes to `path`, emptied first, so that only this user can read the file: a
// new file gets mode 0600, and an existing one of this user's that others may read is narrowed
// to 0600 before a byte is written.
[[nodiscard]] bool WritePrivateFile(const wxString& path, const void* bytes, size_t length);
