// SPDX-License-Identifier: MIT
// Per-user directories of the desktop.
#pragma once

#include <wx/string.h>

// The user's data directory for an application: $XDG_DATA_HOME/<name>, by default
// ~/.local/share/<name>.
wxString UserDataDirFor(const wxString& appName);
