// SPDX-License-Identifier: MIT
#pragma once

#include <wx/string.h>

#include <map>

// Settings files (relative file name to content) and environment variables (name to value).
using TextMap = std::map<wxString, wxString>;
