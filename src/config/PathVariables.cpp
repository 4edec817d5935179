// SPDX-License-Identifier: MIT
#include "config/PathVariables.h"

#include "config/DirectoryKinds.h"

namespace {

// A directory is resolved (and created) only for a variable the text names, so that expanding
// the many plain values of a document costs no file-system calls.
void ReplaceDirectory(wxString& text, const char* variable, DirectoryKind kind)
{
    if (text.find(variable) != wxString::npos)
        text.Replace(variable, ResolveDirectory(kind, wxString(), true));
}

}  // namespace

wxString TransformKey(const wxString& key)
{
    wxString transformed = key;
    if (wxFILE_SEP_PATH != '/')
        transformed.Replace("/", wxString(wxFILE_SEP_PATH));
    return transformed;
}

wxString ExpandValue(const wxString& value)
{
    wxString expanded = value;
    if (expanded.find("$(") != wxString::npos)
        expanded.Replace("$(exec)/../data", "$(data)");
    expanded = TransformKey(expanded);
    SubstituteVariables(expanded, wxString());
    return expanded;
}

void SubstituteVariables(wxString& text, const wxString& sessionDir)
{
    if (text.find("$(") == wxString::npos)
        return;
    ReplaceDirectory(text, "$(packages)", DirectoryKind::kEnginePackages);
    ReplaceDirectory(text, "$(exec)", DirectoryKind::kUserExec);
    ReplaceDirectory(text, "$(data)", DirectoryKind::kData);
    if (sessionDir.empty())
        return;
    text.Replace("$(session_dir)", sessionDir);
    wxString unixSessionDir = sessionDir;
    unixSessionDir.Replace("\\", "/");
    text.Replace("$(session_dir|unix_sep)", unixSessionDir);
}
