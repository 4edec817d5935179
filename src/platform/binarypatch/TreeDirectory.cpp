// SPDX-License-Identifier: MIT
#include "platform/binarypatch/TreeDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr mode_t kDirectoryMode = 0755;
// O_NOFOLLOW with O_DIRECTORY makes an open fail on a symbolic link, even one to a directory, so
// each step of a walk lands on a real directory.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

UniqueFd OpenDirectoryAt(int dirFd, const std::string& name, bool create)
{
    int fd = openat(dirFd, name.c_str(), kDirectoryFlags);
    // Only a missing component is created. EEXIST is accepted because the name may appear between
    // the two calls; the second openat still rejects anything that is not a real directory.
    if (fd < 0 && errno == ENOENT && create) {
        if (mkdirat(dirFd, name.c_str(), kDirectoryMode) != 0 && errno != EEXIST)
            return UniqueFd();
        fd = openat(dirFd, name.c_str(), kDirectoryFlags);
    }
    return UniqueFd(fd);
}

bool RemoveDirectoryContent(int dirFd)
{
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // passed and dirFd stays usable for the removals below.
    const int listFd = dup(dirFd);
    if (listFd < 0)
        return false;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return false;
    }
    // All names are collected, and the listing is closed, before anything is removed, so the
    // directory is not changed while readdir walks it.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    bool ok = true;
    for (const std::string& name : names)
        ok = RemoveTreeAt(dirFd, name) && ok;
    return ok;
}

}  // namespace

UniqueFd::~UniqueFd()
{
    if (fd >= 0)
        close(fd);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        if (fd >= 0)
            close(fd);
        fd = other.Release();
    }
    return *this;
}

int UniqueFd::Release()
{
    const int released = fd;
    fd = -1;
    return released;
}

UniqueFd OpenParentAt(int rootFd, const std::string& path, bool create, std::string& leaf)
{
    // The walk starts on a duplicate so the returned UniqueFd may close it without closing rootFd.
    // For "a/b/c", "a" and then "b" are opened and leaf becomes "c"; a path with no slash returns
    // the duplicate root itself.
    UniqueFd current(dup(rootFd));
    size_t start = 0;
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
        // After a failed open, the invalid descriptor is returned at once, with errno still set by
        // that failure.
        if (!current.Valid())
            return current;
        current = OpenDirectoryAt(current.Get(), path.substr(start, slash - start), create);
        start = slash + 1;
    }
    leaf = path.substr(start);
    return current;
}

bool RemoveTreeAt(int dirFd, const std::string& name)
{
    struct stat info {};
    if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // Anything that is not a directory, symbolic links included, is unlinked itself and never
    // followed.
    if (!S_ISDIR(info.st_mode))
        return unlinkat(dirFd, name.c_str(), 0) == 0;
    const UniqueFd child(openat(dirFd, name.c_str(), kDirectoryFlags));
    if (!child.Valid() || !RemoveDirectoryContent(child.Get()))
        return false;
    return unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0;
}
