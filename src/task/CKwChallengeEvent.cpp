// SPDX-License-Identifier: MIT
#include "task/CKwChallengeEvent.h"

#include <atomic>

namespace {

// Keeps the process-wide challenge prompt in an atomic, so it can be installed from any thread,
// and answers each challenge event through it.
std::atomic<ChallengePrompt> challengePrompt{nullptr};

}  // namespace

void SetChallengePrompt(ChallengePrompt prompt)
{
    challengePrompt = prompt;
}

CKwChallengeEvent::CKwChallengeEvent(CKwSSL* connection, wxString* answerOut, const wxString& challengeText)
    : connection(connection), answerOut(answerOut), challengeText(challengeText)
{
}

void CKwChallengeEvent::Perform()
{
    // Loaded once, so the null check and the call use the same pointer.
    const ChallengePrompt prompt = challengePrompt;
    *answerOut = prompt != nullptr ? prompt(connection, challengeText) : wxString();
}
