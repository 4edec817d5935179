// SPDX-License-Identifier: MIT
// Installs a package: extracts its archive from the cache into a fresh directory beside the
// package directory, applies its patch, marks the result with digest.txt and puts it in place
// by renames that never overwrite (falling back to the user's own packages directory when that
// fails in a shared directory). The installed version stays until the new one is complete.
#pragma once

#include "config/ZipExtractor.h"

#include <wx/string.h>

#include <cstdint>

class EnginePackage;

// The whole transaction. `progress` (may be null) gets `base` plus the progress inside this
// package and may abort. On failure `errorOut` holds the message for the user (it may be
// empty when the patcher gave no text).
[[nodiscard]] bool ExtractPackage(EnginePackage& package, ExtractProgress progress, void* data, uint64_t base,
                                  wxString& errorOut);

// Applies the package's patch to a directory that holds the extracted archive (its digest.txt
// names the package file) and then marks the directory with the patch's digest. False without
// a text when there is nothing to patch.
[[nodiscard]] bool ApplyPackagePatch(const EnginePackage& package, const wxString& directory, wxString& errorOut);
