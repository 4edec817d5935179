// SPDX-License-Identifier: MIT
// Applies a tree patch to a directory. A tree patch is a ZIP container with a manifest of
// per-file operations (add a file, create a directory, delete a file or directory, patch a file
// with a BSDIFF40 delta), each carrying the SHA-1 of its result. Every input and result digest
// is checked and every result is staged before the tree is touched, so a refused patch leaves
// the tree as it was.
#pragma once

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Returns 0 on success. On failure, when `errorOut` is not null, *errorOut receives a text
// (UTF-8) that the caller releases with BinaryPatcher_free. `log` may be null; otherwise one
// line per step is written to it.
int BinaryPatcher_apply(const char* treeDir, const char* patchPath, char** errorOut, FILE* log);
void BinaryPatcher_free(char* text);

#ifdef __cplusplus
}
#endif
