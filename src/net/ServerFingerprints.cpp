// SPDX-License-Identifier: MIT
#include "net/ServerFingerprints.h"

#include <wx/defs.h>
#include <wx/wxcrt.h>
#include <wx/tokenzr.h>

namespace {

constexpr char kSeparator[] = ";";
constexpr char kByteSeparator[] = ":";
constexpr size_t kMaxByteDigits = 2;

// One byte of the stored form: one or two hex digits.
bool ReadByte(const wxString& group, unsigned long& value)
{
    // With at most two characters, checking the first and last covers every digit. "a" gives 10,
    // shown as "0A", while "" and "abc" are refused.
    if (group.empty() || group.length() > kMaxByteDigits || !wxIsxdigit(group[0]) ||
        !wxIsxdigit(group[group.length() - 1]))
        return false;
    return group.ToULong(&value, 16);
}


}  // namespace

// Both closing buttons store nothing; any other result, including unexpected ones, replaces the
// stored text.
ServerFingerprints::Change ServerFingerprints::ChangeFor(int dialogResult)
{
    switch (dialogResult) {
    case wxID_CANCEL:
    case wxID_OK:
        return Change::None;
    case wxID_ADD:
        return Change::Append;
    default:
        return Change::Replace;
    }
}

wxArrayString ServerFingerprints::Split(const wxString& fingerprints)
{
    wxArrayString entries;
    // wxTOKEN_STRTOK drops the empty tokens that ";;" or a trailing ";" would produce.
    wxStringTokenizer tokens(fingerprints, kSeparator, wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens()) {
        const wxString entry = tokens.GetNextToken().Strip(wxString::both);
        if (!entry.empty())
            entries.Add(entry);
    }
    return entries;
}

// Whole entries only: a fragment of a stored fingerprint is not that fingerprint.
bool ServerFingerprints::Contains(const wxString& known, const wxString& fingerprint)
{
    // An empty fingerprint never matches, even against an empty stored text.
    if (fingerprint.empty())
        return false;
    for (const wxString& entry : Split(known)) {
        if (entry == fingerprint)
            return true;
    }
    return false;
}

wxString ServerFingerprints::Apply(Change change, const wxString& known, const wxString& fingerprint)
{
    switch (change) {
    case Change::None:
        return known;
    case Change::Append:
        // Appending to an empty text stores the fingerprint alone, without a leading ";".
        return known.empty() ? fingerprint : known + kSeparator + fingerprint;
    case Change::Replace:
        return fingerprint;
    }
    // Reached only for a value outside the three enumerators.
    return known;
}

wxString ServerFingerprints::ShownForm(const wxString& entry)
{
    wxString shown;
    // wxTOKEN_RET_EMPTY_ALL keeps empty groups, so "ab::cd" meets an empty group that ReadByte
    // refuses, and the entry comes back unchanged. "a:1f" becomes "0A:1F". An empty entry yields
    // nothing and is returned as it is.
    wxStringTokenizer groups(entry, kByteSeparator, wxTOKEN_RET_EMPTY_ALL);
    while (groups.HasMoreTokens()) {
        unsigned long value = 0;
        if (!ReadByte(groups.GetNextToken(), value))
            return entry;
        if (!shown.empty())
            shown << kByteSeparator;
        shown << wxString::Format("%02lX", value);
    }
    return shown.empty() ? entry : shown;
}
