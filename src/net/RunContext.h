// SPDX-License-Identifier: MIT
// What a connection run needs from whoever runs it: whether the user asked to stop, where its
// steps, progress and failures go, and the two answers only the user can give. The connection
// task's worker implements it; a channel used outside a task gets the defaults, which report
// nothing and answer no.
#pragma once

#include "net/ErrorClass.h"
#include "net/RunSteps.h"

#include <wx/string.h>

class TlsChannel;

class RunContext {
public:
    virtual ~RunContext() = default;
    // Polled at least once a second by every wait.
    virtual bool IsCancelled() = 0;
    // A failure of the run: its class decides what the task offers, the text is what the user
    // reads.
    virtual void ReportFailure(ErrorClass errorClass, const wxString& text) = 0;
    virtual void SetStep(RunStep step) = 0;
    // The proxy wants credentials: the run ends and the task asks the user for them. `refusal`
    // is empty when none were sent, else the sentence telling the user the proxy refused them.
    virtual void RequestProxyCredentials(const wxString& refusal) = 0;

    // Byte progress in percent, or -1 to hide it; a detail line under the step.
    virtual void SetProgress(int /*percent*/) {}
    virtual void SetDetail(const wxString& /*text*/) {}

    // Blocks until the user has decided on the certificate of `channel`'s session; true to
    // trust it. Without a user to ask, only the stored fingerprints and the system's trust
    // store can vouch for it.
    virtual bool AskCertificateDecision(TlsChannel& channel);
    // Blocks until the user has answered `challenge`; empty when dismissed or nobody can answer.
    virtual wxString AskChallengeResponse(const wxString& /*challenge*/) { return {}; }

    // The canonical name of the agent's language for the server (e.g. "fr_FR"), or empty.
    virtual wxString LanguageName() const { return {}; }
};
