// SPDX-License-Identifier: MIT
#include "app/SettingsFingerprintStore.h"

#include "settings/AgentSettings.h"
#include "settings/SettingNames.h"

#include <wx/config.h>

// The prefix and the server name joined as they are, with no normalisation, so "Host" and "host"
// are different keys.
wxString SettingsFingerprintStore::KeyFor(const wxString& server)
{
    return Setting::kServerFingerprintPrefix + server;
}

wxString SettingsFingerprintStore::Read(const wxString& server) const
{
    wxString known;
    // With no stored value the empty default is answered.
    settings.ReadString(KeyFor(server), known, wxString());
    return known;
}

bool SettingsFingerprintStore::Write(const wxString& server, const wxString& fingerprints)
{
    // Flush runs only after a successful write. The result is false when either step fails.
    return settings.Writable().Write(KeyFor(server), fingerprints) && settings.Flush();
}

TrustPolicy SettingsFingerprintStore::Policy() const
{
    TrustPolicy policy;
    policy.forbidUntrusted = settings.ReadFlag(Setting::kNoUntrustedCertificate);
    // Any nonzero number disables the system store.
    policy.systemStoreDisabled = settings.ReadNumber(Setting::kDontUseWindowsCertificateStore) != 0;
    return policy;
}
