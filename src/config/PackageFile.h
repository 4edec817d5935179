// SPDX-License-Identifier: MIT
#pragma once

#include <wx/string.h>

#include <cstdint>

// One downloadable file of a package: the archive or its patch.
class PackageFile {
public:
    PackageFile(const wxString& file, uint32_t size, const wxString& sha1);

    // A file name that would leave the cache directory makes the descriptor unusable.
    bool IsValid() const;

    wxString file;
    uint32_t size = 0;
    // Compared as text only.
    wxString sha1;
    // In the shared cache; the cache check may switch it to the user cache.
    wxString localPath;
    // The cached answer of the presence check.
    bool missing = false;
    bool missingKnown = false;
};
