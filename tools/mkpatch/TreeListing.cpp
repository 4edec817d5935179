// SPDX-License-Identifier: MIT
#include "TreeListing.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// Paths are relative to root and use "/" separators. The entry "/r/a/b" under root "/r" is listed
// as "a/b". Links are examined themselves, not what they point to, so a symbolic link falls to the
// error branch.
bool ListTree(const std::string& root, TreeListing& listing, std::string& error)
{
    std::error_code code;
    fs::recursive_directory_iterator it(root, code);
    if (code) {
        error = "cannot read " + root + ": " + code.message();
        return false;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(code)) {
        const fs::file_status status = it->symlink_status(code);
        const std::string relative = fs::relative(it->path(), root, code).generic_string();
        if (fs::is_directory(status)) {
            listing[relative] = {true, false};
        } else if (fs::is_regular_file(status)) {
            const bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
            listing[relative] = {false, executable};
        } else {
            error = "not a regular file or directory: " + it->path().string();
            return false;
        }
    }
    // The walk's last step reports into code. A failed increment therefore ends the loop and fails
    // the listing here.
    if (code) {
        error = "cannot read " + root + ": " + code.message();
        return false;
    }
    return true;
}
