// SPDX-License-Identifier: MIT
#include "ScriptedOpening.h"

#include "ProtoTestSupport.h"
#include "task/ConnectionWorker.h"

void RunScriptedOpening(ConnectionWorker& worker, ScriptedOpening& opening)
{
    PeerProto proto(worker);
    // As in the task's open runs: the outcome is read here, not shown.
    proto->SetQuiet(true);
    proto.Reply(opening.replies);
    proto.EndReplies();
    opening.authenticated = proto->Hello() && proto->Authenticate();
    opening.sent = proto.Sent();
    opening.lastError = proto->LastError().utf8_string();
}

void RunServerOpening(ConnectionWorker& worker, ScriptedOpening& opening)
{
    ProtocolClient proto(&worker);
    proto.SetQuiet(true);
    opening.authenticated = proto.OpenSession();
    opening.lastError = proto.LastError().utf8_string();
    if (opening.authenticated)
        (void)proto.Quit();
}
