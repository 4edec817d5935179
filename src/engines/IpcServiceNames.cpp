// SPDX-License-Identifier: MIT
#include "engines/IpcServiceNames.h"

#include "base/ProductIdentity.h"

#include <wx/utils.h>

wxString AgentInstanceName(const wxString& login)
{
    return wxString(".") + kProductName + "-" + login;
}

wxString ProgramServiceName(const wxString& login, const wxString& key)
{
    return wxString::Format("%s-%s-%s", kFormerProductName, login, key);
}

wxString RuntimeDirectoryPath(const wxString& localDataDir)
{
    wxString runtime;
    // The XDG rules ignore a relative runtime directory.
    if (wxGetEnv("XDG_RUNTIME_DIR", &runtime) && runtime.StartsWith("/"))
        return runtime + "/" + wxString(kProductName).Lower();
    return localDataDir + "/run";
}

wxString LoginName()
{
    return wxGetUserId();
}
