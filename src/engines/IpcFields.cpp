// SPDX-License-Identifier: MIT
#include "engines/IpcFields.h"

std::vector<wxString> SplitFields(const wxString& payload, wchar_t separator)
{
    // Starting with one empty field is what gives an empty payload one field. It also gives a
    // trailing separator a final empty field: "a\x1E" gives "a" and "".
    std::vector<wxString> fields(1);
    for (const wxUniChar c : payload) {
        if (c == separator)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

wxString FieldAt(const std::vector<wxString>& fields, size_t index)
{
    return index < fields.size() ? fields[index] : wxString();
}

wxString JoinFields(const std::vector<wxString>& fields, wchar_t separator)
{
    wxString joined;
    for (size_t i = 0; i < fields.size(); ++i) {
        // Separators go only between fields, so joining undoes SplitFields: three fields give two
        // separators.
        if (i > 0)
            joined += separator;
        joined += fields[i];
    }
    return joined;
}
