// SPDX-License-Identifier: MIT
// Every program a test program starts, and every program those start, ends with the test
// program: however it ends, an abort and SIGKILL included.
#pragma once

// Makes this process the leader of a process group of its own and forks a small watcher that
// kills the whole group once this process has gone. Call it first in main, before any thread
// exists. Children inherit the group unless they leave it on purpose.
void EndProcessGroupWithThisProcess();
