// SPDX-License-Identifier: MIT
#include "StopFlag.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace devserver {

StopFlag::StopFlag()
{
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        pipe_[0] = pipe_[1] = -1;
}

StopFlag::~StopFlag()
{
    for (int fd : pipe_)
        if (fd >= 0)
            close(fd);
}

void StopFlag::Request()
{
    requested_.store(true);
    // The byte is never read, so the pipe stays readable for every later poll.
    if (pipe_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(pipe_[1], &byte, 1);
    }
}

bool StopFlag::Sleep(int milliseconds) const
{
    if (Requested())
        return false;
    pollfd wake{pipe_[0], POLLIN, 0};
    poll(&wake, pipe_[0] >= 0 ? 1 : 0, milliseconds);
    return !Requested();
}

}  // namespace devserver
