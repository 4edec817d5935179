// SPDX-License-Identifier: MIT
// A new file being written in the staging directory: buffered, with its SHA-1 taken on the way.
#pragma once

#include "platform/binarypatch/Sha1Digest.h"
#include "platform/binarypatch/TreeDirectory.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class StagedFile {
public:
    // Creates `name` below `dirFd`; it must not exist yet.
    StagedFile(int dirFd, const std::string& name, mode_t mode);

    bool IsOpen() const { return fd.Valid(); }
    [[nodiscard]] bool Write(const uint8_t* data, size_t length);
    // Writes what is buffered and closes; `digest` receives the SHA-1 of everything written.
    [[nodiscard]] bool Finish(std::string& hexDigest);
    // Sets the permission bits exactly, whatever the process's umask.
    [[nodiscard]] bool SetMode(mode_t mode);

private:
    bool Flush();

    UniqueFd fd;
    Sha1Digest digest;
    std::vector<uint8_t> buffer;
    size_t used = 0;
    bool failed = false;
};
