// SPDX-License-Identifier: MIT
#include "config/PathNames.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>

bool IsPlainName(const wxString& name)
{
    // Both wxFILE_SEP_PATH and '/' are refused, so on Windows "a/b" fails as a single name even
    // though '\' is the separator there.
    return !name.empty() && name != "." && name != ".." && name.find(wxFILE_SEP_PATH) == wxString::npos &&
           name.find('/') == wxString::npos && name.find(wxUniChar(0)) == wxString::npos;
}

bool IsPathBelow(const wxString& relativePath)
{
    if (relativePath.empty() || relativePath.StartsWith(wxString(wxFILE_SEP_PATH)))
        return false;
    // wxTOKEN_RET_EMPTY_ALL returns empty pieces, so "a//b" or a trailing separator yields an
    // empty component that IsPlainName rejects.
    wxStringTokenizer parts(relativePath, wxString(wxFILE_SEP_PATH), wxTOKEN_RET_EMPTY_ALL);
    while (parts.HasMoreTokens()) {
        if (!IsPlainName(parts.GetNextToken()))
            return false;
    }
    return true;
}
