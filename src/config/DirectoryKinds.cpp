// SPDX-License-Identifier: MIT
#include "config/DirectoryKinds.h"

#include "base/FrameworkErrorScope.h"
#include "base/PrivateFiles.h"
#include "settings/AgentPaths.h"

#include <wx/filename.h>

namespace {

constexpr int kSharedDirectoryPermissions = 0755;
constexpr char kBrowserSessionName[] = "browser";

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

// Below the user's data directory: the agent's own, for the user alone.
bool IsBelowDataDirectory(const wxString& base)
{
    const wxString data = AgentPaths::Get().DataDir();
    return !data.empty() && base.StartsWith(data + wxFILE_SEP_PATH);
}

// A failure shows later, when something is written below the directory.
void CreateIfMissing(const wxString& base)
{
    FrameworkErrorScope quiet;
    if (IsBelowDataDirectory(base)) {
        // The data directory and the one asked for are narrowed when an older agent, or the
        // user's umask, left them open to others; its parents are the user's business.
        const wxString data = AgentPaths::Get().DataDir();
        if (PrepareOwnDirectory(data))
            (void)PrepareOwnDirectory(base);
        return;
    }
    // A shared directory is for several users: it keeps the modes its administrator gave it.
    if (!wxFileName::DirExists(base))
        (void)wxFileName::Mkdir(base, kSharedDirectoryPermissions, wxPATH_MKDIR_FULL);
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

wxString BrowserSessionDirectory(bool create)
{
    return ResolveDirectory(DirectoryKind::kData, kBrowserSessionName, create);
}
