// SPDX-License-Identifier: MIT
#include "task/CertificateDecisionRequest.h"

#include "task/UserPrompts.h"

CertificateDecisionRequest::CertificateDecisionRequest(UserPrompts* prompts, TlsChannel* connection,
                                                       bool* decisionOut)
    : prompts(prompts), connection(connection), decisionOut(decisionOut)
{
}

void CertificateDecisionRequest::Perform()
{
    *decisionOut = prompts != nullptr && connection != nullptr && prompts->ReviewCertificate(*connection);
}
