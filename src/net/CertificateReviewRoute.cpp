// SPDX-License-Identifier: MIT
// The one place where the channel reaches into the connection task; the rest of the transport
// knows only IConnectionTask.
#include "net/CertificateReviewRoute.h"

#include "app/Log.h"
#include "net/CertificateTrust.h"
#include "task/CKwTaskThread.h"
#include "task/UserRequests.h"

#include <wx/thread.h>

bool AskCertificateReview(IConnectionTask* task, CKwSSL* channel)
{
    if (auto* worker = dynamic_cast<CKwTaskThread*>(task))
        return AskCertificateDecision(*worker, channel);
    // A channel used outside the connection task is checked in place on the GUI thread;
    // anywhere else nobody could answer, and the certificate is refused.
    if (wxIsMainThread())
        return VerifyServerCertificate(channel, nullptr);
    LogPrintf("No one to review the server certificate\n");
    return false;
}
