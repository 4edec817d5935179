// SPDX-License-Identifier: MIT
// The agent's fingerprint store: the settings store's "ServerFingerprint/<server>" values, read
// through every source (so a machine-wide value trusts a certificate for every user) and
// written to the user's own file at once. Also reads the administrator's trust policy.
#pragma once

#include "net/CertificateTrust.h"
#include "net/FingerprintStore.h"

class AgentSettings;

class SettingsFingerprintStore : public FingerprintStore {
public:
    explicit SettingsFingerprintStore(AgentSettings& settings) : settings(settings) {}

    static wxString KeyFor(const wxString& server);

    wxString Read(const wxString& server) const override;
    [[nodiscard]] bool Write(const wxString& server, const wxString& fingerprints) override;
    TrustPolicy Policy() const;

private:
    AgentSettings& settings;
};
