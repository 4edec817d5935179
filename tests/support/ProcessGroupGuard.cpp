// SPDX-License-Identifier: MIT
#include "support/ProcessGroupGuard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// The watcher: waits until the test program's end of the pipe is closed, which the kernel does
// when the program ends for any reason, then kills the group (the watcher with it).
[[noreturn]] void Watch(int readEnd, pid_t group)
{
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
        dup2(null, fd);
    char byte;
    while (read(readEnd, &byte, 1) != 0 && errno == EINTR) {
    }
    kill(-group, SIGKILL);
    _exit(0);
}

}  // namespace

void EndProcessGroupWithThisProcess()
{
    // Never the group of whoever started the tests (a shell or ctest): only a group this
    // process leads is killed.
    if (getpgrp() != getpid() && setpgid(0, 0) != 0) {
        perror("setpgid");
        return;
    }
    int fds[2];
    // Close-on-exec: the programs the tests start must not hold the watcher's pipe open.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        perror("pipe2");
        return;
    }
    const pid_t watcher = fork();
    if (watcher == 0) {
        close(fds[1]);
        Watch(fds[0], getpgrp());
    }
    close(fds[0]);
    if (watcher < 0)
        perror("fork");
}
