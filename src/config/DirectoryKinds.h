// SPDX-License-Identifier: MIT
// The named directories through which every path of the package cache, the package
// directories, the session directories and the data files is resolved. Shared directories
// (the "shared-dir" and "cache-dir" options) redirect the shared cache and engine packages only.
#pragma once

#include <wx/string.h>

#include <cstddef>

enum class DirectoryKind {
    kSharedCache,
    kUserCache,
    kEnginePackages,
    kUserPackages,
    kUserExec,
    kData,
};

// The base directory of `kind`, followed by a separator and `name` when `name` is not empty.
// With `create` set a missing base directory is created with its parents; the named item itself
// is never created. Directories below the user's data directory are the user's alone (0700,
// narrowed when found wider); a shared directory set by the options is created 0755 and an
// existing one is never changed.
wxString ResolveDirectory(DirectoryKind kind, const wxString& name, bool create);

// The browser's session directory, "browser" in the data kind (the data kind made when
// `create` is set, not the session directory itself). It is a directory of its own so that the
// browser's settings files cannot replace the agent's files in the data directory.
wxString BrowserSessionDirectory(bool create);

// While one exists on the current thread, each base directory is looked up (and created) once:
// building a model resolves the same few directories for thousands of document values.
class DirectoryResolutionScope {
public:
    DirectoryResolutionScope();
    ~DirectoryResolutionScope();
    DirectoryResolutionScope(const DirectoryResolutionScope&) = delete;
    DirectoryResolutionScope& operator=(const DirectoryResolutionScope&) = delete;

    struct Entry {
        wxString base;
        bool known = false;
        bool created = false;
    };

private:
    friend wxString ResolveDirectory(DirectoryKind kind, const wxString& name, bool create);
    static constexpr size_t kKinds = static_cast<size_t>(DirectoryKind::kData) + 1;
    Entry entries[kKinds];
    DirectoryResolutionScope* outer;
};
