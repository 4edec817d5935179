// SPDX-License-Identifier: MIT
// The text of the fingerprints the user accepted for a server: entries joined by ";", and the
// change a review makes to it. No window: the review dialog only tells which decision to apply.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

class ServerFingerprints {
public:
    // The review's outcome as the dialog's result: wxID_ADD appends, wxID_CANCEL and wxID_OK
    // store nothing, anything else replaces.
    enum class Change { None, Replace, Append };
    static Change ChangeFor(int dialogResult);

    // The entries of a stored text, blanks around them and empty ones left out.
    static wxArrayString Split(const wxString& fingerprints);
    // True when `fingerprint` is one of the entries of `known`.
    static bool Contains(const wxString& known, const wxString& fingerprint);
    // The text to store after `change`.
    static wxString Apply(Change change, const wxString& known, const wxString& fingerprint);
    // An entry as administrators compare it (two upper-case hex digits per byte joined by ":",
    // as `openssl x509 -fingerprint` prints it); an entry that is not bytes in the stored form
    // is returned as it is.
    static wxString ShownForm(const wxString& entry);
};
