// SPDX-License-Identifier: MIT
#include "platform/binarypatch/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Size of the in-memory buffer (1 MiB), so the many small writes a sink receives become few write
// calls.
constexpr size_t kBufferBytes = size_t{1} << 20;

}  // namespace

// O_EXCL with O_NOFOLLOW makes the open fail if anything, a symbolic link included, already has
// this name. The umask still filters `mode`, so SetMode is needed for exact bits.
StagedFile::StagedFile(int dirFd, const std::string& name, mode_t mode)
    : fd(openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)),
      buffer(kBufferBytes)
{
}

bool StagedFile::Write(const uint8_t* data, size_t length)
{
    // Every byte handed in is hashed before buffering, so the digest matches the file only if all
    // writes succeed.
    digest.Update(data, length);
    while (length > 0 && !failed) {
        if (used == buffer.size() && !Flush())
            return false;
        const size_t part = std::min(length, buffer.size() - used);
        std::memcpy(buffer.data() + used, data, part);
        used += part;
        data += part;
        length -= part;
    }
    return !failed;
}

bool StagedFile::Flush()
{
    size_t done = 0;
    while (done < used && !failed) {
        const ssize_t written = write(fd.Get(), buffer.data() + done, used - done);
        // An interrupted write is retried. Any other zero or negative return marks the file
        // failed, and every later Write and Flush then returns false.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            failed = true;
        else
            done += static_cast<size_t>(written);
    }
    used = 0;
    return !failed;
}

bool StagedFile::SetMode(mode_t mode)
{
    return fchmod(fd.Get(), mode) == 0;
}

bool StagedFile::Finish(std::string& hexDigest)
{
    const bool flushed = Flush();
    hexDigest = digest.HexFinal();
    // The descriptor is released before close so that UniqueFd does not close it a second time.
    // The close is attempted even after a failed flush.
    return close(fd.Release()) == 0 && flushed;
}
