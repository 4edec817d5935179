// SPDX-License-Identifier: MIT
// Directory trees and ZIP archives made and compared by tests.
#pragma once

#include <map>
#include <string>
#include <vector>

// Relative path to what is there: "dir" for a directory, "link:" + target for a symbolic link,
// otherwise the file's bytes (size and hash for larger files), with "[x]" in front when the
// owner may execute it.
using TreeSnapshot = std::map<std::string, std::string>;

TreeSnapshot SnapshotTree(const std::string& root);
// Paths ending in "/" are directories; the others files with the given bytes.
void WriteTree(const std::string& root, const std::map<std::string, std::string>& items);

struct ZipItem {
    std::string name;
    std::string content;
    enum Kind { kFile, kDirectory, kSymlink } kind = kFile;
    bool executable = false;
};

// Writes the items in order, names exactly as given (deflated files, Unix attributes).
void WriteZip(const std::string& path, const std::vector<ZipItem>& items);
