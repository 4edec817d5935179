// SPDX-License-Identifier: MIT
#include "protocol/WorkerLink.h"

#include "app/kwapp.h"
#include "task/CKwTaskThread.h"
#include "task/UserRequests.h"

IConnectionTask* ConnectionTaskOf(CKwTaskThread& worker)
{
    return &worker;
}

void ReportWorkerProgress(CKwTaskThread& worker, int percent)
{
    worker.SetProgress(percent);
}

void ReportWorkerDetail(CKwTaskThread& worker, const wxString& text)
{
    worker.SetDetail(text);
}

wxString AskWorkerChallenge(CKwTaskThread& worker, CKwSSL* channel, const wxString& challenge)
{
    return AskChallengeResponse(worker, channel, challenge);
}

wxString AgentLanguageName()
{
    const kwapp* app = TheAgentApp();
    return app != nullptr ? app->LanguageCanonicalName() : wxString();
}
