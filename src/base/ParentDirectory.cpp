// SPDX-License-Identifier: MIT
#include "base/ParentDirectory.h"

#include "base/FrameworkErrorScope.h"

#include <wx/filename.h>

bool EnsureParentDir(const wxString& path)
{
    FrameworkErrorScope quiet;
    const wxFileName name(path);
    const wxString dir = name.GetPath(wxPATH_GET_VOLUME);
    // A bare file name has no directory part, so nothing is created; Mkdir's failure reports stay
    // silenced by the scope above.
    if (dir.empty() || wxFileName::DirExists(dir))
        return true;
    return wxFileName::Mkdir(dir, 0755, wxPATH_MKDIR_FULL);
}
