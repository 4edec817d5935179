// SPDX-License-Identifier: MIT
// The worker's request for the user's decision on a server certificate.
#pragma once

#include "task/CKwBlockingExecEvent.h"

class CKwSSL;

// The review of a server certificate on the GUI thread: true to trust it. The certificate
// trust code installs it; until then every certificate that needs a review is refused.
using CertificateReview = bool (*)(CKwSSL* connection);
void SetCertificateReview(CertificateReview review);

class CKwSSLEvent : public CKwBlockingExecEvent {
public:
    // `decisionOut` belongs to the waiting worker and receives the answer.
    CKwSSLEvent(CKwSSL* connection, bool* decisionOut);

    wxEvent* Clone() const override { return new CKwSSLEvent(*this); }

protected:
    void Perform() override;

private:
    CKwSSL* connection;
    bool* decisionOut;
};
