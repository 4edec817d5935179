// SPDX-License-Identifier: MIT
#include "config/DirectoryKinds.h"

#include "base/FrameworkErrorScope.h"
#include "settings/AgentPaths.h"

#include <wx/filename.h>

namespace {

constexpr int kDirectoryPermissions = 0755;

wxString Below(const wxString& base, const char* name)
{
    return base + wxFILE_SEP_PATH + name;
}

wxString BaseDirectory(DirectoryKind kind)
{
    AgentPaths& paths = AgentPaths::Get();
    switch (kind) {
    case DirectoryKind::kSharedCache:
        if (!paths.CacheDir().empty())
            return paths.CacheDir();
        if (!paths.SharedDir().empty())
            return Below(paths.SharedDir(), "cache");
        return Below(paths.DataDir(), "cache");
    case DirectoryKind::kUserCache: return Below(paths.DataDir(), "cache");
    case DirectoryKind::kEnginePackages:
        if (!paths.SharedDir().empty())
            return Below(paths.SharedDir(), "packages");
        return Below(paths.DataDir(), "packages");
    case DirectoryKind::kUserPackages: return Below(paths.DataDir(), "packages");
    case DirectoryKind::kUserExec: return Below(paths.DataDir(), "exec");
    case DirectoryKind::kData: return Below(paths.DataDir(), "data");
    }
    return wxString();
}

thread_local DirectoryResolutionScope* activeScope = nullptr;

void CreateIfMissing(const wxString& base)
{
    if (wxFileName::DirExists(base))
        return;
    FrameworkErrorScope quiet;
    // A failure shows later, when something is written below the directory.
    (void)wxFileName::Mkdir(base, kDirectoryPermissions, wxPATH_MKDIR_FULL);
}

}  // namespace

DirectoryResolutionScope::DirectoryResolutionScope() : outer(activeScope)
{
    activeScope = this;
}

DirectoryResolutionScope::~DirectoryResolutionScope()
{
    activeScope = outer;
}

wxString ResolveDirectory(DirectoryKind kind, const wxString& name, bool create)
{
    DirectoryResolutionScope::Entry fresh;
    DirectoryResolutionScope::Entry& entry = activeScope ? activeScope->entries[static_cast<size_t>(kind)] : fresh;
    if (!entry.known) {
        entry.base = BaseDirectory(kind);
        entry.known = true;
    }
    if (create && !entry.created) {
        CreateIfMissing(entry.base);
        entry.created = true;
    }
    const wxString& base = entry.base;
    if (name.empty())
        return base;
    return base + wxFILE_SEP_PATH + name;
}
