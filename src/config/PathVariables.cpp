// SPDX-License-Identifier: MIT
#include "config/PathVariables.h"

#include "config/DirectoryKinds.h"

#include <algorithm>
#include <iterator>

namespace {

// A directory is resolved (and created) only for a variable the text names, so that expanding
// the many plain values of a document costs no file-system calls.
void ReplaceDirectory(wxString& text, const wchar_t* variable, DirectoryKind kind)
{
    if (text.find(variable) != wxString::npos)
        text.Replace(variable, ResolveDirectory(kind, wxString(), true));
}

}  // namespace

wxString TransformKey(const wxString& key)
{
    wxString transformed = key;
    if (wxFILE_SEP_PATH != '/')
        transformed.Replace(L"/", wxString(wxFILE_SEP_PATH));
    return transformed;
}

wxString ExpandValue(const wxString& value)
{
    wxString expanded = value;
    // This runs before TransformKey, while the text still uses "/"; on a platform with another
    // separator the pattern would no longer match afterwards.
    if (expanded.find(L"$(") != wxString::npos)
        expanded.Replace(L"$(exec)/../data", L"$(data)");
    expanded = TransformKey(expanded);
    SubstituteVariables(expanded, wxString());
    return expanded;
}

void SubstituteVariables(wxString& text, const wxString& sessionDir)
{
    // A text without "$(" returns here untouched, so plain values cost no directory lookups.
    if (text.find(L"$(") == wxString::npos)
        return;
    ReplaceDirectory(text, L"$(packages)", DirectoryKind::kEnginePackages);
    ReplaceDirectory(text, L"$(exec)", DirectoryKind::kUserExec);
    ReplaceDirectory(text, L"$(data)", DirectoryKind::kData);
    // The two session forms don't interfere: "$(session_dir)" needs ")" right after the name, so
    // the "|unix_sep" form survives the first Replace.
    if (sessionDir.empty())
        return;
    text.Replace(L"$(session_dir)", sessionDir);
    wxString unixSessionDir = sessionDir;
    // For example "C:\s\x" becomes "C:/s/x" for the "|unix_sep" form.
    unixSessionDir.Replace(L"\\", L"/");
    text.Replace(L"$(session_dir|unix_sep)", unixSessionDir);
}

std::vector<wxString> UnknownVariables(const wxString& text)
{
    static const wxString known[] = {"packages", "exec", "data", "session_dir", "session_dir|unix_sep"};
    std::vector<wxString> unknown;
    size_t from = 0;
    while ((from = text.find(L"$(", from)) != wxString::npos) {
        // The name runs to the first ")" after "$(": in "$(a$(b)" it is "a$(b", reported as
        // "$(a$(b)", and scanning resumes after that ")".
        const size_t close = text.find(')', from + 2);
        // An unclosed "$(" ends the scan, so nothing after it is reported.
        if (close == wxString::npos)
            break;
        const wxString name = text.substr(from + 2, close - from - 2);
        // A name met several times is reported each time.
        if (std::find(std::begin(known), std::end(known), name) == std::end(known))
            unknown.push_back("$(" + name + ")");
        from = close + 1;
    }
    return unknown;
}
