// SPDX-License-Identifier: MIT
#include "base/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

constexpr mode_t kPrivateDirectoryMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kOthersBits = 0077;

bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir applies the umask, which may take bits away but never adds any: 0700 stays private.
bool MakeOne(const std::string& path)
{
    // A name that already exists counts as made here; MakePrivateDirectories checks at the end
    // that the full path is a directory.
    return mkdir(path.c_str(), kPrivateDirectoryMode) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const void* bytes, size_t length)
{
    const char* next = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t written = write(fd, next, length);
        // A write interrupted before any byte was written is retried; a write of zero bytes counts
        // as failure instead of being looped on.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool MakePrivateDirectories(const wxString& dir)
{
    const std::string path = dir.utf8_string();
    if (path.empty())
        return false;
    if (IsDirectory(path))
        return true;
    // The search starts after the first character, so the root of an absolute path is never a
    // prefix: "/a/b/c" makes "/a" and "/a/b" in turn, then "/a/b/c" itself.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!IsDirectory(prefix) && !MakeOne(prefix))
            return false;
    }
    // The final IsDirectory catches a name that already existed but is no directory, because
    // MakeOne accepted EEXIST.
    return MakeOne(path) && IsDirectory(path);
}

void NarrowOwnDirectory(const wxString& dir)
{
    const std::string path = dir.utf8_string();
    // Opened without following a link, so the mode changed is that of the directory examined.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & kOthersBits) != 0)
        (void)fchmod(fd, info.st_mode & ~kOthersBits & 07777);
    close(fd);
}

bool PrepareOwnDirectory(const wxString& dir)
{
    if (!MakePrivateDirectories(dir))
        return false;
    NarrowOwnDirectory(dir);
    return true;
}

bool WritePrivateFile(const wxString& path, const void* bytes, size_t length)
{
    // The mode applies only when the file is created; an existing file keeps its own mode until it
    // is narrowed below.
    const int fd = open(path.fn_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kPrivateFileMode);
    if (fd < 0)
        return false;
    struct stat info {};
    bool written = fstat(fd, &info) == 0;
    // Narrowed before the old content goes, and before the new arrives.
    if (written && info.st_uid == geteuid() && (info.st_mode & kOthersBits) != 0)
        written = fchmod(fd, kPrivateFileMode) == 0;
    written = written && ftruncate(fd, 0) == 0 && WriteAll(fd, bytes, length);
    // The descriptor is closed in every case, and a failed close also counts as a failed write.
    return close(fd) == 0 && written;
}
