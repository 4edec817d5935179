// SPDX-License-Identifier: MIT
#include "platform/binarypatch/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kBufferBytes = size_t{1} << 20;

}  // namespace

StagedFile::StagedFile(int dirFd, const std::string& name, mode_t mode)
    : fd_(openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)),
      buffer_(kBufferBytes)
{
}

bool StagedFile::Write(const uint8_t* data, size_t length)
{
    digest_.Update(data, length);
    while (length > 0 && !failed_) {
        if (used_ == buffer_.size() && !Flush())
            return false;
        const size_t part = std::min(length, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, data, part);
        used_ += part;
        data += part;
        length -= part;
    }
    return !failed_;
}

bool StagedFile::Flush()
{
    size_t done = 0;
    while (done < used_ && !failed_) {
        const ssize_t written = write(fd_.Get(), buffer_.data() + done, used_ - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            failed_ = true;
        else
            done += static_cast<size_t>(written);
    }
    used_ = 0;
    return !failed_;
}

bool StagedFile::SetMode(mode_t mode)
{
    return fchmod(fd_.Get(), mode) == 0;
}

bool StagedFile::Finish(std::string& digest)
{
    const bool flushed = Flush();
    digest = digest_.HexFinal();
    return close(fd_.Release()) == 0 && flushed;
}
