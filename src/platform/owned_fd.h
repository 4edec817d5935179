// SPDX-License-Identifier: MIT
// A file descriptor closed with its owner.
#pragma once

#include <unistd.h>

#include <utility>

// Move-only owner of one descriptor, with -1 meaning none; the move members implicitly delete
// copying, so two owners never close the same descriptor.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int descriptor) : fd(descriptor) {}
    OwnedFd(OwnedFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.fd, -1));
        return *this;
    }
    ~OwnedFd() { Reset(); }

    int Get() const { return fd; }
    bool Valid() const { return fd >= 0; }
    // Closes the current descriptor before adopting `descriptor`; with no argument it just closes
    // and empties.
    void Reset(int descriptor = -1)
    {
        if (fd >= 0)
            close(fd);
        fd = descriptor;
    }

private:
    int fd = -1;
};
