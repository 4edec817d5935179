// SPDX-License-Identifier: MIT
// Path variables let one configuration document serve every machine: "$(packages)", "$(exec)",
// "$(data)", and inside settings files "$(session_dir)" and "$(session_dir|unix_sep)". Every
// replacement is case-sensitive, replaces all occurrences and inserts a path without a trailing
// separator; the directories named exist afterwards.
#pragma once

#include <wx/string.h>

#include <vector>

// Every "/" becomes the platform's separator.
wxString TransformKey(const wxString& key);

// For document values: "$(exec)/../data" becomes "$(data)", every "/" (URLs included) becomes
// the platform's separator, then the variables are substituted without a session directory,
// so "$(session_dir)" stays as it is.
wxString ExpandValue(const wxString& value);

// Replaces "$(packages)", "$(exec)", "$(data)" and, when `sessionDir` is not empty,
// "$(session_dir)" and "$(session_dir|unix_sep)" (the latter with "\" turned into "/").
void SubstituteVariables(wxString& text, const wxString& sessionDir);

// The "$(...)" names in `text` that no substitution knows, in order of appearance.
std::vector<wxString> UnknownVariables(const wxString& text);
