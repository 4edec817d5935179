// SPDX-License-Identifier: MIT
// Where the fingerprints a user accepted for each server are kept, as the ";"-joined text
// ServerFingerprints reads. The certificate decision gets one as an argument: the agent's is
// its settings store, a test's can live in memory.
#pragma once

#include <wx/string.h>

class FingerprintStore {
public:
    virtual ~FingerprintStore() = default;
    // The stored text for `server` as entered, empty when none is stored.
    virtual wxString Read(const wxString& server) const = 0;
    // Writes at once; false when it could not be kept.
    [[nodiscard]] virtual bool Write(const wxString& server, const wxString& fingerprints) = 0;
};
