// SPDX-License-Identifier: MIT
#include "platform/user_dirs.h"

#include <wx/filename.h>
#include <wx/utils.h>

wxString UserDataDirFor(const wxString& appName)
{
    wxString base;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (!wxGetEnv("XDG_DATA_HOME", &base) || !base.StartsWith("/"))
        base = wxFileName::GetHomeDir() + "/.local/share";
    return base + "/" + appName;
}
