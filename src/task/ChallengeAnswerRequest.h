// SPDX-License-Identifier: MIT
// The worker's request for the user's answer to an authentication challenge.
#pragma once

#include "task/BlockingGuiRequest.h"

#include <wx/string.h>

class UserPrompts;

class ChallengeAnswerRequest : public BlockingGuiRequest {
public:
    // `userPrompts` answers on the GUI thread (null: every challenge gets the empty answer);
    // `answer` belongs to the waiting worker and receives the answer.
    ChallengeAnswerRequest(UserPrompts* userPrompts, wxString* answer, const wxString& challenge);

    wxEvent* Clone() const override { return new ChallengeAnswerRequest(*this); }

protected:
    void Perform() override;

private:
    UserPrompts* prompts;
    wxString* answerOut;
    wxString challengeText;
};
