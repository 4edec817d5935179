// SPDX-License-Identifier: MIT
#include "task/ChallengeAnswerRequest.h"

#include "task/UserPrompts.h"

ChallengeAnswerRequest::ChallengeAnswerRequest(UserPrompts* userPrompts, wxString* answer,
                                               const wxString& challenge)
    : prompts(userPrompts), answerOut(answer), challengeText(challenge)
{
}

// Without a prompt object the worker gets an empty answer; otherwise whatever AnswerChallenge
// returns, empty included, is written through its pointer.
void ChallengeAnswerRequest::Perform()
{
    *answerOut = prompts != nullptr ? prompts->AnswerChallenge(challengeText) : wxString();
}
