// SPDX-License-Identifier: MIT
// The settings files of the browser and of each engine, written into its session directory
// before the program starts.
#pragma once

#include "config/TextMap.h"

#include <wx/arrstr.h>
#include <wx/string.h>

// Writes every text file (with variable substitution for the names in `substitutionList`),
// then every base64 file. Stops at the first failure with its message in `errorOut`.
[[nodiscard]] bool WriteSettingsFiles(wxString& errorOut, const TextMap& settings, const wxString& sessionDir,
                                      const TextMap& settingsBase64, const wxArrayString& substitutionList);

// Writes one file below `directory`, creating the sub-directories its name contains. A name
// that would leave `directory` is refused.
[[nodiscard]] bool WriteSettingFile(const wxString& content, wxString& errorOut, const wxString& directory,
                                    const wxString& fileName, bool base64);
