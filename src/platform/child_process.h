// SPDX-License-Identifier: MIT
// Child processes the agent starts: starting them and asking whether they have ended.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// A started child, or the reason it could not be started.
struct StartedChild {
    long pid = 0;         // 0 when nothing runs
    std::string failure;  // the system's text for why the program could not be executed
};

// Starts `argv` (program first) with exactly `environment` ("NAME=VALUE" entries), without a
// shell. A program name without a slash is looked for in the PATH of `environment`, as execvp
// does. That the program cannot be executed (missing, not executable, not a program) is known
// when this returns, not later from the child's end. The child starts with no signal blocked or
// ignored and none of the agent's descriptors but the standard three.
StartedChild StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

// Ends the programs that lead the process groups `leaders` (each child starts a group of its
// own): SIGTERM first to the groups in `toSignal`, then, once every leader has ended or `grace`
// has passed, SIGKILL to every group, so that nothing they started is left behind. Blocks for at
// most `grace`.
void EndProcessGroups(const std::vector<long>& leaders, const std::vector<long>& toSignal,
                      std::chrono::milliseconds grace);

// The exit code a wait status stands for: the program's own, or the negated number of the
// signal that ended it.
int ExitCodeOf(int waitStatus);

// True when the child `pid` has ended. The child is not reaped: whoever watches it still
// collects its exit status and reports the end later.
bool ChildHasEnded(long pid);
