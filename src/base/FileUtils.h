// SPDX-License-Identifier: MIT
// Small file helpers shared by the subsystems. Each reports failure by its result only and
// keeps the framework's own error reports quiet while it works.
#pragma once

#include "base/ParentDirectory.h"

#include <wx/arrstr.h>
#include <wx/ffile.h>
#include <wx/string.h>

#include <cstddef>

// Closes a file opened for writing; false when its last bytes did not reach the disk (a full
// disk shows first here). The file is closed either way: wxFFile::Close keeps a stream whose
// fclose failed and closes it a second time when destroyed.
[[nodiscard]] bool CloseWrittenFile(wxFFile& file);

// Who may read a file the helpers below write. Files in the user's own directories that hold
// what the server sent (the backup configuration, cache.json, engines' settings files) are the
// owner's alone (0600, base/PrivateFiles.h); files in directories several users share, such as
// the digests beside shared package files, keep the ordinary mode every user can read.
enum class FileAccess { kShared, kOwnerOnly };

[[nodiscard]] bool DumpFileContent(const wxString& path, const void* bytes, size_t length, bool binary,
                                   FileAccess access = FileAccess::kShared);
// Writes the UTF-8 bytes of `text` up to its first zero byte.
[[nodiscard]] bool WriteTextFile(const wxString& path, const wxString& text, FileAccess access = FileAccess::kShared);
// Strict Base64 only: any white space or stray character writes nothing and fails.
[[nodiscard]] bool DumpFileFromBase64Content(const wxString& path, const wxString& base64Text,
                                             FileAccess access = FileAccess::kShared);
// True when the file holds exactly "SHA1:" followed by `digest` (no trimming, case-sensitive).
[[nodiscard]] bool FileHoldsDigest(const wxString& path, const wxString& digest);
bool ArrayContains(const wxArrayString& list, const wxString& text);
// Creates a directory of the agent's own (a session directory) and its missing parents for the
// user alone (0700), and narrows an existing one of the user's to that; on failure `error` (also
// logged) names it.
[[nodiscard]] bool EnsureOwnDirectory(const wxString& dir, wxString& error);
// Moves `from` to `to` unless `to` already holds something; an empty `to` is replaced.
// On failure `errorOut` receives a message for the user.
[[nodiscard]] bool MoveDirectory(const wxString& from, const wxString& to, wxString& errorOut);
// Removes a directory and everything below it; never follows a symbolic link out of the tree.
bool DeleteTree(const wxString& path);
// Double-quotes every argument (inner quotes as \") and joins them with spaces.
wxString BuildCommandLine(const wxArrayString& arguments);
