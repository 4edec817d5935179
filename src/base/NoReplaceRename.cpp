// SPDX-License-Identifier: MIT
#include "base/NoReplaceRename.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// EINVAL and ENOSYS are how the kernel or file system turns the no-replace flag down; any other
// error is the rename's own result and is passed back unchanged.
bool FlagRefused(int error)
{
    return error == EINVAL || error == ENOSYS;
}

// True when the question could be answered, with `exists` set; a symbolic link counts as existing
// because the link itself is examined. Any error but ENOENT gives false with errno kept.
bool Exists(int dir, const char* name, bool& exists)
{
    struct stat info {};
    if (fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        exists = true;
        return true;
    }
    exists = false;
    return errno == ENOENT;
}

bool MoveDirectoryChecked(int fromDir, const char* from, int toDir, const char* to)
{
    bool taken = false;
    if (!Exists(toDir, to, taken))
        return false;
    if (taken) {
        errno = EEXIST;
        return false;
    }
    return renameat(fromDir, from, toDir, to) == 0;
}

// linkat fails with EEXIST when `to` is taken, so the check and the move happen in one step; only
// then is the old name removed.
bool MoveFileByLink(int fromDir, const char* from, int toDir, const char* to)
{
    if (linkat(fromDir, from, toDir, to, 0) != 0)
        return false;
    if (unlinkat(fromDir, from, 0) == 0)
        return true;
    // The file now has both names; the new one goes again so that nothing changed.
    const int error = errno;
    (void)unlinkat(toDir, to, 0);
    errno = error;
    return false;
}

}  // namespace

bool RenameWithoutReplacing(int fromDir, const char* from, int toDir, const char* to)
{
    if (renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return true;
    if (!FlagRefused(errno))
        return false;
    struct stat info {};
    if (fstatat(fromDir, from, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return S_ISDIR(info.st_mode) ? MoveDirectoryChecked(fromDir, from, toDir, to)
                                 : MoveFileByLink(fromDir, from, toDir, to);
}
