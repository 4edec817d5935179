// SPDX-License-Identifier: MIT
#include "task/UserRequests.h"

#include "task/CKwChallengeEvent.h"
#include "task/CKwSSLEvent.h"
#include "task/CKwTaskThread.h"

bool AskCertificateDecision(CKwTaskThread& worker, CKwSSL* connection)
{
    // Starts as a refusal, so the certificate is not trusted unless the request writes true into
    // it.
    bool decision = false;
    CKwSSLEvent request(connection, &decision);
    // The request holds the address of this local, which stays valid because PostAndWait returns
    // only once the answer is in.
    request.PostAndWait(worker.RequestPoster());
    return decision;
}

wxString AskChallengeResponse(CKwTaskThread& worker, CKwSSL* connection, const wxString& challengeText)
{
    wxString answer;
    CKwChallengeEvent request(connection, &answer, challengeText);
    request.PostAndWait(worker.RequestPoster());
    return answer;
}
