// SPDX-License-Identifier: MIT
// The tree patch container as both the patcher and the patch maker see it. Patches already
// handed out are read with these names: never rename them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace treepatch {

// The first entry of the container; every other entry is the data of one operation.
inline constexpr char kManifestEntry[] = "manifest.json";
inline constexpr char kFormatName[] = "corvane-tree-patch";
inline constexpr int kFormatVersion = 1;

// Manifest members.
inline constexpr char kKeyFormat[] = "format";
inline constexpr char kKeyVersion[] = "version";
inline constexpr char kKeyOperations[] = "operations";
inline constexpr char kKeyOp[] = "op";
inline constexpr char kKeyPath[] = "path";
inline constexpr char kKeyData[] = "data";
inline constexpr char kKeyFrom[] = "from";
inline constexpr char kKeySha1[] = "sha1";
inline constexpr char kKeyExecutable[] = "executable";

// Operation names: "delete" removes a file or a whole directory, "mkdir" creates an empty
// directory, "add" writes a new file from its data entry, "patch" rewrites an existing file
// whose digest is "from" with the BSDIFF40 delta in its data entry.
inline constexpr char kOpDelete[] = "delete";
inline constexpr char kOpMkdir[] = "mkdir";
inline constexpr char kOpAdd[] = "add";
inline constexpr char kOpPatch[] = "patch";

// Limits on what a patch may ask for.
inline constexpr size_t kMaxManifestBytes = size_t{64} << 20;
inline constexpr size_t kMaxOperations = 1000000;
inline constexpr size_t kMaxPathBytes = 4096;
inline constexpr size_t kMaxDeltaBytes = size_t{1} << 30;
inline constexpr uint64_t kMaxResultBytes = uint64_t{4} << 30;

// Top-level names starting with this are the patcher's own staging area.
inline constexpr char kStagingPrefix[] = ".corvane-patch-";

}  // namespace treepatch
