// SPDX-License-Identifier: MIT
// Child processes the agent started.
#pragma once

// True when the child `pid` has ended. The child is not reaped: the framework still collects
// its exit status and reports the end through its own notification later.
bool ChildHasEnded(long pid);
