// SPDX-License-Identifier: MIT
#include "ScriptedOpening.h"

#include "ProtoTestSupport.h"
#include "task/ConnectionWorker.h"

void RunScriptedOpening(ConnectionWorker& worker, const ConnectionParameters& connection, ScriptedOpening& opening)
{
    PeerProto proto(worker);
    // As in the task's open runs: the outcome is read here, not shown.
    proto->SetQuiet(true);
    proto.Reply(opening.replies);
    proto.EndReplies();
    proto->AnswerChallengesFor(connection);
    opening.authenticated = proto->Hello() && proto->Authenticate(connection);
    opening.sent = proto.Sent();
    opening.lastError = proto->LastError().utf8_string();
}

void RunServerOpening(ConnectionWorker& worker, const ConnectionParameters& connection, ScriptedOpening& opening)
{
    ProtocolClient proto(&worker);
    proto.SetQuiet(true);
    opening.authenticated = proto.OpenSession(connection);
    opening.lastError = proto.LastError().utf8_string();
    if (opening.authenticated)
        (void)proto.Quit();
}
