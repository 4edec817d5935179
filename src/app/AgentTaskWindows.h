// SPDX-License-Identifier: MIT
// The agent's windows as the connection task uses them: the connection dialog, the splash, the
// review of a certificate against the settings store's fingerprints, the proxy credentials and
// challenge prompts, and the message boxes.
#pragma once

#include "task/TaskWindows.h"

#include <functional>

class AgentTaskWindows : public TaskWindows {
public:
    // Loads the language the user chose in the connection dialog into the running agent.
    using LanguageLoader = std::function<bool(int languageId)>;

    explicit AgentTaskWindows(LanguageLoader languageLoader) : loadLanguage(std::move(languageLoader)) {}

    std::unique_ptr<ConnectionStartDialog> CreateConnectionDialog() override;
    ProgressView* CreateProgressView() override;
    void ShowError(const wxString& message) override;
    void ShowWarning(const wxString& message) override;
    bool OfferBackup(const wxString& message) override;
    bool OfferToConnect(const wxString& message) override;
    bool AskProxyCredentials(ProxyChoice& proxy, const wxString& refusal) override;
    bool ReviewCertificate(TlsChannel& channel) override;
    wxString AnswerChallenge(const wxString& challenge) override;

private:
    LanguageLoader loadLanguage;
};
