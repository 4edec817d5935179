// SPDX-License-Identifier: MIT
#include "task/ChallengeAnswerRequest.h"

#include "task/UserPrompts.h"

ChallengeAnswerRequest::ChallengeAnswerRequest(UserPrompts* prompts, wxString* answerOut,
                                               const wxString& challengeText)
    : prompts(prompts), answerOut(answerOut), challengeText(challengeText)
{
}

void ChallengeAnswerRequest::Perform()
{
    *answerOut = prompts != nullptr ? prompts->AnswerChallenge(challengeText) : wxString();
}
