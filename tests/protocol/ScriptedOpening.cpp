// SPDX-License-Identifier: MIT
#include "ScriptedOpening.h"

#include "ProtoTestSupport.h"
#include "net/CertificateTrust.h"
#include "task/CKwSSLEvent.h"

void RunScriptedOpening(CKwTaskThread& worker, ScriptedOpening& opening)
{
    PeerProto proto(worker);
    // As in the task's open runs: the outcome is read here, not shown.
    proto.SetQuiet(true);
    proto.Reply(opening.replies);
    proto.EndReplies();
    opening.authenticated = proto.Hello() && proto.Authenticate();
    opening.sent = proto.Sent();
    opening.lastError = proto.LastError().utf8_string();
}

void RunServerOpening(CKwTaskThread& worker, ScriptedOpening& opening)
{
    CKwProto proto(worker);
    proto.SetQuiet(true);
    opening.authenticated = proto.OpenSession();
    opening.lastError = proto.LastError().utf8_string();
    if (opening.authenticated)
        (void)proto.Quit();
}

void InstallCertificateReview(bool install)
{
    const CertificateReview review = [](CKwSSL* channel) { return VerifyServerCertificate(channel, nullptr); };
    SetCertificateReview(install ? review : nullptr);
}
