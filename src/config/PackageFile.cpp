// SPDX-License-Identifier: MIT
#include "config/PackageFile.h"

#include "config/DirectoryKinds.h"
#include "config/PathNames.h"

PackageFile::PackageFile(const wxString& fileName, uint32_t fileSize, const wxString& digest)
    : file(fileName), size(fileSize), sha1(digest)
{
    // An empty name leaves localPath empty; otherwise the file is first expected in the shared
    // cache.
    if (!file.empty())
        localPath = ResolveDirectory(DirectoryKind::kSharedCache, file, true);
}

bool PackageFile::IsValid() const
{
    // A zero size or an empty digest also makes the descriptor invalid.
    return IsPlainName(file) && size != 0 && !sha1.empty();
}
