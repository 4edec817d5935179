// SPDX-License-Identifier: MIT
#include "platform/sockets.h"

#include <csignal>

void InitSocketLayer()
{
    // Ignored process-wide, so such a write fails with EPIPE instead.
    signal(SIGPIPE, SIG_IGN);
}
