// SPDX-License-Identifier: MIT
// Payloads of several fields: the record separator between fields, the unit separator inside
// the environment list of a worker's open request.
#pragma once

#include <wx/string.h>

#include <vector>

inline constexpr wchar_t kRecordSeparator = L'\x1E';
inline constexpr wchar_t kUnitSeparator = L'\x1F';

// Every field between separators, empty ones included: "a\x1E\x1Eb" has three fields and an
// empty text has one.
std::vector<wxString> SplitFields(const wxString& payload, wchar_t separator = kRecordSeparator);

// The field at `index`, empty beyond the last one present.
wxString FieldAt(const std::vector<wxString>& fields, size_t index);

wxString JoinFields(const std::vector<wxString>& fields, wchar_t separator = kRecordSeparator);
