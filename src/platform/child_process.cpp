// SPDX-License-Identifier: MIT
#include "platform/child_process.h"

#include <sys/wait.h>

#include <cerrno>

bool ChildHasEnded(long pid)
{
    if (pid <= 0)
        return true;
    siginfo_t info{};
    // WNOWAIT leaves the child a zombie for whoever reaps it; ECHILD means it is gone already.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == static_cast<pid_t>(pid);
}
