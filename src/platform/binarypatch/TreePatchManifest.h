// SPDX-License-Identifier: MIT
// The manifest of a tree patch: the operations, read and checked as a whole before anything
// in the tree is looked at.
#pragma once

#include <string>
#include <vector>

enum class TreeOpKind { kDelete, kMkdir, kAdd, kPatch };

struct TreeOperation {
    TreeOpKind kind = TreeOpKind::kDelete;
    // Relative to the tree, "/" separated, every component a plain name.
    std::string path;
    // The container entry with the file's bytes (add) or its delta (patch).
    std::string data;
    // Digest of the file a patch applies to.
    std::string from;
    // Digest of the file an add or patch produces.
    std::string sha1;
    // Only when the manifest says so; otherwise a patched file keeps its mode and an added one
    // is not executable.
    bool executableGiven = false;
    bool executable = false;
};

// Parses and checks the manifest: known format and version, known operations with the members
// each needs, safe paths, each path and data entry named once, and no operation below a path
// that another one deletes or writes as a file.
[[nodiscard]] bool ParseTreePatchManifest(const std::string& text, std::vector<TreeOperation>& operations,
                                          std::string& error);

// A relative path whose components are plain names (not empty, ".", ".." or holding a NUL), at
// most the format's path length, and not inside the patcher's staging area.
bool IsSafeTreePath(const std::string& path);
