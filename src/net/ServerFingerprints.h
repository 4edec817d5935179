// SPDX-License-Identifier: MIT
// The fingerprints the user accepted for each server, stored under "ServerFingerprint/" and
// the server name as entered, joined by ";". No window: the review dialog only tells which
// decision to apply.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

class ServerFingerprints {
public:
    // The review's outcome as the dialog's result: wxID_ADD appends, wxID_CANCEL and wxID_OK
    // store nothing, anything else replaces.
    enum class Change { None, Replace, Append };
    static Change ChangeFor(int dialogResult);

    // The stored text for `server`, empty when none is stored.
    static wxString Read(const wxString& server);
    // Writes and flushes at once; false when the store could not be written.
    [[nodiscard]] static bool Write(const wxString& server, const wxString& fingerprints);

    // The entries of a stored text, blanks around them and empty ones left out.
    static wxArrayString Split(const wxString& fingerprints);
    // True when `fingerprint` is one of the entries of `known`.
    static bool Contains(const wxString& known, const wxString& fingerprint);
    // The text to store after `change`.
    static wxString Apply(Change change, const wxString& known, const wxString& fingerprint);

    static wxString KeyFor(const wxString& server);
};
