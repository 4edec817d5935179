// SPDX-License-Identifier: MIT
#include "net/CertificateTrust.h"

#include "base/Log.h"
#include "net/CertificateInfo.h"
#include "net/FingerprintStore.h"
#include "net/ServerFingerprints.h"
#include "net/TlsChannel.h"
#include "platform/trust_store.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/thread.h>

namespace {

// Remembers nothing: a channel without a user has no accepted fingerprints to consult.
class NoFingerprints : public FingerprintStore {
public:
    // Knows no fingerprint, and storing one always fails.
    wxString Read(const wxString&) const override { return {}; }
    bool Write(const wxString&, const wxString&) override { return false; }
};

}  // namespace

bool VerifyServerCertificate(const TlsChannel& channel, const TrustDecisionInputs& inputs)
{
    const CertificateInfo info(channel.Session());
    // An empty fingerprint means there was no peer certificate or its digest failed; the reviewer,
    // if there is one, is told.
    if (info.fingerprint.empty()) {
        LogPrintf("No server certificate or no digest\n");
        if (inputs.reviewer != nullptr)
            inputs.reviewer->ReportMissingCertificate();
        return false;
    }
    return CheckServerCertificate(info, channel.ServerName(), inputs);
}

bool DecideCertificateWithoutUser(const TlsChannel& channel)
{
    // On the GUI thread, the check runs with nothing stored, a default-constructed policy and no
    // reviewer. On any other thread the certificate is refused.
    if (wxIsMainThread()) {
        NoFingerprints none;
        return VerifyServerCertificate(channel, {none, TrustPolicy{}, nullptr});
    }
    LogPrintf("No one to review the server certificate\n");
    return false;
}

bool CheckServerCertificate(const CertificateInfo& info, const wxString& server, const TrustDecisionInputs& inputs)
{
    // Fingerprints are stored per server name, so without a name nothing can be looked up or kept.
    if (server.empty()) {
        wxLogError(_("Server field is empty"));
        return false;
    }
    const wxString known = inputs.fingerprints.Read(server);
    // A stored fingerprint accepts first, then the system store is asked, and only after both is
    // the user asked.
    if (ServerFingerprints::Contains(known, info.fingerprint)) {
        LogPrintfWide("Server certificate %s is known for %s\n", info.fingerprint, server);
        return true;
    }
    if (IsTrustedBySystemStore(info, server, inputs.policy))
        return true;
    if (inputs.reviewer == nullptr) {
        LogPrintf("No one to review the server certificate\n");
        return false;
    }
    // The review runs even under the policy, but its answer is then not used.
    const int result = inputs.reviewer->Review(info, server, known, inputs.policy.forbidUntrusted);
    // Under the policy nothing the dialog answers can accept the certificate.
    if (inputs.policy.forbidUntrusted) {
        LogPrintf("Untrusted server certificate refused by policy\n");
        return false;
    }
    // ChangeFor turns the dialog's result into a change of the stored list; None means the user
    // refused.
    const ServerFingerprints::Change change = ServerFingerprints::ChangeFor(result);
    if (change == ServerFingerprints::Change::None) {
        LogPrintf("Server certificate refused by the user\n");
        return false;
    }
    LogPrintfWide("Server certificate %s accepted for %s\n", info.fingerprint, server);
    // The user's decision holds for this connection even when it cannot be remembered.
    if (!inputs.fingerprints.Write(server, ServerFingerprints::Apply(change, known, info.fingerprint)))
        LogPrintfWide("Unable to store the certificate fingerprint of %s\n", server);
    return true;
}

bool IsTrustedBySystemStore(const CertificateInfo& info, const wxString& serverName, const TrustPolicy& policy)
{
    // With the system store disabled by policy, only a stored fingerprint or the user can accept.
    if (policy.systemStoreDisabled)
        return false;
    std::string detail;
    // The server name goes to the platform check as UTF-8, and `detail` explains a refusal in the
    // log.
    const bool trusted =
        IsTrustedByPlatformStore(info.certificate, info.chain, std::string(serverName.utf8_str()), detail);
    if (trusted)
        LogPrintfWide("Server certificate trusted by the system store for %s\n", serverName);
    else
        LogPrintfWide("System store does not trust the certificate for %s: %s\n", serverName, wxString::FromUTF8(detail));
    return trusted;
}
