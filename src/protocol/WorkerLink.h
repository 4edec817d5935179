// SPDX-License-Identifier: MIT
// What the protocol client asks of the worker thread that runs it, beyond the connection's
// own task interface (progress values, the user's answer to a challenge), and of the running
// application (its language). The protocol client reaches the task and the application only
// through these functions, so its own code needs none of their headers.
#pragma once

#include <wx/string.h>

class CKwSSL;
class CKwTaskThread;
class IConnectionTask;

IConnectionTask* ConnectionTaskOf(CKwTaskThread& worker);
void ReportWorkerProgress(CKwTaskThread& worker, int percent);
void ReportWorkerDetail(CKwTaskThread& worker, const wxString& text);
// Blocks until the GUI thread's challenge prompt has answered; empty when dismissed.
wxString AskWorkerChallenge(CKwTaskThread& worker, CKwSSL* channel, const wxString& challenge);

// The canonical name of the running agent's language (e.g. "fr_FR"); empty when it has none
// or when no agent application runs.
wxString AgentLanguageName();
