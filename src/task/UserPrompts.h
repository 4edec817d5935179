// SPDX-License-Identifier: MIT
// The questions a run puts to the user, answered on the GUI thread while the worker waits
// (see BlockingGuiRequest). The connection task answers them, with its progress window out of
// the way of the dialogs.
#pragma once

#include <wx/string.h>

class TlsChannel;

class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    // True when the user (or a fingerprint or the system's store) trusts the certificate of
    // `channel`'s session.
    virtual bool ReviewCertificate(TlsChannel& channel) = 0;
    // The user's answer to a challenge of the server; empty when dismissed.
    virtual wxString AnswerChallenge(const wxString& challenge) = 0;
};
