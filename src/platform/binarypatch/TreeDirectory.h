// SPDX-License-Identifier: MIT
// File-system access below a tree root through directory descriptors, so that no symbolic
// link inside the tree is ever followed out of it.
#pragma once

#include <string>

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int owned) : fd(owned) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd; }
    bool Valid() const { return fd >= 0; }
    int Release();

private:
    int fd = -1;
};

// Opens the directory that holds the last component of `path` (relative to `rootFd`, "/"
// separated) and stores that component in `leaf`. Every intermediate component must be a real
// directory; with `create` missing ones are made (0755). On failure errno tells why.
UniqueFd OpenParentAt(int rootFd, const std::string& path, bool create, std::string& leaf);

// Removes a file or a whole directory below `dirFd` without following symbolic links.
[[nodiscard]] bool RemoveTreeAt(int dirFd, const std::string& name);
