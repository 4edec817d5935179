// SPDX-License-Identifier: MIT
#include "platform/app_identity.h"

#include <wx/stdpaths.h>

// The identifier is ignored, as the platform has no matching call.
bool SetProcessAppModelId(const wxString&)
{
    return false;
}

wxString RunningExecutablePath()
{
    return wxStandardPaths::Get().GetExecutablePath();
}
