// SPDX-License-Identifier: MIT
// Creating the directory a file is about to be written into. The log needs it before anything
// else can be logged, so it depends on nothing that logs.
#pragma once

#include <wx/string.h>

// Creates the parent directory of `path` (and its parents) when it is missing; true when it
// exists afterwards.
[[nodiscard]] bool EnsureParentDir(const wxString& path);
