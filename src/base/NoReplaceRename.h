// SPDX-License-Identifier: MIT
// Renaming that never replaces what is already there. The kernel's no-replace flag does this in
// one step; file systems that refuse the flag (NFS, some FUSE file systems) get the closest
// equivalent: a hard link and an unlink for a file, which fails when the name is taken, and a
// check before the rename for a directory (callers hold their lock around directory moves).
#pragma once

#include <fcntl.h>

// Moves `from` (relative to `fromDir`; AT_FDCWD for a path) to `to` (relative to `toDir`).
// False with errno set when it did not happen; EEXIST when `to` already names something.
[[nodiscard]] bool RenameWithoutReplacing(int fromDir, const char* from, int toDir, const char* to);
