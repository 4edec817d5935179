// SPDX-License-Identifier: MIT
// Names from the configuration document that become parts of local paths. The document must
// not be able to reach outside the directory it names a file in.
#pragma once

#include <wx/string.h>

// One path component: not empty, not "." or "..", no separator and no NUL.
bool IsPlainName(const wxString& name);

// A relative path below a directory: not absolute, no empty, "." or ".." component, no NUL.
bool IsPathBelow(const wxString& relativePath);
