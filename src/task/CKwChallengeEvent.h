// SPDX-License-Identifier: MIT
// The worker's request for the user's answer to an authentication challenge.
#pragma once

#include "task/CKwBlockingExecEvent.h"

#include <wx/string.h>

class CKwSSL;

// The challenge prompt on the GUI thread: the user's answer, empty when dismissed. The
// authentication code installs it; until then every challenge gets the empty answer.
using ChallengePrompt = wxString (*)(CKwSSL* connection, const wxString& challengeText);
void SetChallengePrompt(ChallengePrompt prompt);

class CKwChallengeEvent : public CKwBlockingExecEvent {
public:
    // `answerOut` belongs to the waiting worker and receives the answer.
    CKwChallengeEvent(CKwSSL* connection, wxString* answerOut, const wxString& challengeText);

    wxEvent* Clone() const override { return new CKwChallengeEvent(*this); }

protected:
    void Perform() override;

private:
    CKwSSL* connection;
    wxString* answerOut;
    wxString challengeText;
};
