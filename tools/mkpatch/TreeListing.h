// SPDX-License-Identifier: MIT
// What a directory tree holds, by relative "/"-separated path.
#pragma once

#include <map>
#include <string>

struct TreeItem {
    bool directory = false;
    bool executable = false;
};

using TreeListing = std::map<std::string, TreeItem>;

// Lists everything below `root`. Symbolic links and special files cannot be carried by a tree
// patch, so finding one fails with `error` naming it.
[[nodiscard]] bool ListTree(const std::string& root, TreeListing& listing, std::string& error);
