// SPDX-License-Identifier: MIT
#include "engines/IpcServiceNames.h"

#include "base/ProductIdentity.h"
#include "platform/private_directory.h"

#include <wx/utils.h>

wxString AgentInstanceName(const wxString& login)
{
    // The name has no directory and no suffix: CreateService puts it under the lock directory for
    // the lock, and under the runtime directory with kSocketSuffix for the socket.
    return wxString(".") + kProductName + "-" + login;
}

wxString ProgramServiceName(const wxString& login, const wxString& key)
{
    // Three parts joined by hyphens, with no leading dot and no suffix;
    // SingleInstance::ProgramService puts it under the runtime directory.
    return wxString::Format("%s-%s-%s", kFormerProductName, login, key);
}

namespace {

// The XDG rules ignore a relative runtime directory.
bool UsableRuntimeDirectory(const wxString& runtime)
{
    // The absolute-path test runs first, so a relative value never reaches IsOwnDirectory.
    return runtime.StartsWith("/") && IsOwnDirectory(runtime);
}

}  // namespace

wxString RuntimeDirectoryPath(const wxString& localDataDir)
{
    wxString runtime;
    // An unset variable fails wxGetEnv and an empty one fails StartsWith, so both end at the data
    // directory's "run".
    if (wxGetEnv("XDG_RUNTIME_DIR", &runtime) && UsableRuntimeDirectory(runtime))
        return runtime + "/" + wxString(kProductName).Lower();
    return localDataDir + "/run";
}

wxString UnusableRuntimeVariable()
{
    wxString runtime;
    // Empty comes back when the variable is unset, set but empty, or usable; only a nonempty value
    // that RuntimeDirectoryPath rejects is returned, for the caller to report.
    if (!wxGetEnv("XDG_RUNTIME_DIR", &runtime) || runtime.empty() || UsableRuntimeDirectory(runtime))
        return wxString();
    return runtime;
}

wxString LoginName()
{
    return wxGetUserId();
}
