// SPDX-License-Identifier: MIT
// The worker's request for the user's decision on a server certificate.
#pragma once

#include "task/BlockingGuiRequest.h"

class TlsChannel;
class UserPrompts;

class CertificateDecisionRequest : public BlockingGuiRequest {
public:
    // `userPrompts` answers on the GUI thread (null: every certificate is refused);
    // `decision` belongs to the waiting worker and receives the answer.
    CertificateDecisionRequest(UserPrompts* userPrompts, TlsChannel* tlsChannel, bool* decision);

    wxEvent* Clone() const override { return new CertificateDecisionRequest(*this); }

protected:
    void Perform() override;

private:
    UserPrompts* prompts;
    TlsChannel* connection;
    bool* decisionOut;
};
