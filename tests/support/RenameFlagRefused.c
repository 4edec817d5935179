/* SPDX-License-Identifier: MIT */
/* Preloaded into a test process, it makes renameat2 refuse every flag with EINVAL, as NFS and
 * some FUSE file systems do; a rename without flags still happens. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    if (flags != 0) {
        errno = EINVAL;
        return -1;
    }
    return renameat(fromDir, from, toDir, to);
}
