// SPDX-License-Identifier: MIT
// The desktop's process identity, and the environment children inherit from the agent.
#pragma once

#include <wx/string.h>

// Asks the desktop to group the agent's windows under `id`. There is no such call on Linux:
// the result is always false and the caller takes its failure path.
bool SetProcessAppModelId(const wxString& id);

// Full path of the running executable (/proc/self/exe).
wxString RunningExecutablePath();
