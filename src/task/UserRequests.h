// SPDX-License-Identifier: MIT
// The two questions a worker thread asks the user: both block the worker until the GUI
// thread has the answer.
#pragma once

#include <wx/string.h>

class CKwSSL;
class CKwTaskThread;

// True when the user trusts the server certificate of `connection`.
bool AskCertificateDecision(CKwTaskThread& worker, CKwSSL* connection);

// The user's answer to `challengeText`, empty when the prompt was dismissed.
wxString AskChallengeResponse(CKwTaskThread& worker, CKwSSL* connection, const wxString& challengeText);
