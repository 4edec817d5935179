// SPDX-License-Identifier: MIT
// What a run of the connection task needs of the user interface: the connection dialog, the
// progress view, the questions only the user can answer, and the messages. The agent's windows
// provide it; tests provide their own. What becomes of a run's result is RunResults' concern.
#pragma once

#include "settings/ConnectionParameters.h"

#include <wx/string.h>

#include <memory>

struct AgentOptions;
class ProgressView;
class TlsChannel;

// The connection dialog as the task's start uses it: created hidden, given the options, then
// either connecting without being shown or shown modally.
class ConnectionStartDialog {
public:
    virtual ~ConnectionStartDialog() = default;
    [[nodiscard]] virtual bool ApplyOptions(AgentOptions& options) = 0;
    // True when the stored parameters were complete and have been applied.
    [[nodiscard]] virtual bool TryAutoConnect() = 0;
    // Fills in the password of an earlier run that failed for another reason than the password,
    // when the dialog shows that run's server and user.
    virtual void KeepPassword(const ConnectionParameters& previous) = 0;
    virtual int ShowModal() = 0;
    // The parameters applied last, by TryAutoConnect or by the shown dialog's OK.
    virtual ConnectionParameters Parameters() const = 0;
};

class TaskWindows {
public:
    virtual ~TaskWindows() = default;

    // A new connection dialog, or null while the program has none to offer.
    virtual std::unique_ptr<ConnectionStartDialog> CreateConnectionDialog() = 0;
    // A new progress view, shown at once; the task dismisses it.
    virtual ProgressView* CreateProgressView() = 0;

    virtual void ShowError(const wxString& message) = 0;
    // A warning the user acknowledges.
    virtual void ShowWarning(const wxString& message) = 0;
    // Asks whether to work with the backup configuration `message` describes; true for yes.
    virtual bool OfferBackup(const wxString& message) = 0;
    // Asks whether to connect now, while the agent works offline; true for yes.
    virtual bool OfferToConnect(const wxString& message) = 0;

    // Asks the user for credentials for the proxy `proxy` names, offering the user name it
    // holds; true when they were entered into it. `refusal`, when not empty, tells the user
    // the proxy refused the credentials sent last.
    virtual bool AskProxyCredentials(ProxyChoice& proxy, const wxString& refusal) = 0;
    // The user's decision on the certificate of `channel`'s session, and the user's answer to
    // a challenge (empty when dismissed). The task keeps its progress view out of the way.
    virtual bool ReviewCertificate(TlsChannel& channel) = 0;
    virtual wxString AnswerChallenge(const wxString& challenge) = 0;
};
