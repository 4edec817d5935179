// SPDX-License-Identifier: MIT
#include "task/CertificateDecisionRequest.h"

#include "task/UserPrompts.h"

CertificateDecisionRequest::CertificateDecisionRequest(UserPrompts* userPrompts, TlsChannel* tlsChannel,
                                                       bool* decision)
    : prompts(userPrompts), connection(tlsChannel), decisionOut(decision)
{
}

// The decision is false without a prompt object or a channel, and the && chain then never calls
// ReviewCertificate, so nobody is asked.
void CertificateDecisionRequest::Perform()
{
    *decisionOut = prompts != nullptr && connection != nullptr && prompts->ReviewCertificate(*connection);
}
