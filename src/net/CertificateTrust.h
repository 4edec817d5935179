// SPDX-License-Identifier: MIT
// Whether the agent trusts the server it just completed a handshake with: a fingerprint the
// user accepted for this server, or the system's trust store, or else the user's review.
// Runs on the GUI thread while the connection's worker waits.
#pragma once

#include <wx/string.h>

class FingerprintStore;
class TlsChannel;
struct CertificateInfo;

// Where the user sees a certificate that neither a stored fingerprint nor the system's store
// vouches for. The review dialog implements it; the decision itself is made here.
class CertificateReviewer {
public:
    virtual ~CertificateReviewer() = default;
    // Shows the certificate of `server` (`known`: the fingerprints stored for it) and returns
    // the dialog's answer, which ServerFingerprints::ChangeFor reads. `forbidUntrusted`: the
    // policy refuses it whatever the user answers.
    virtual int Review(const CertificateInfo& info, const wxString& server, const wxString& known,
                       bool forbidUntrusted) = 0;
    // The session has no certificate, or no digest of it.
    virtual void ReportMissingCertificate() = 0;
};

// What the administrator decided about certificates nobody vouches for.
struct TrustPolicy {
    // A certificate neither accepted before nor vouched for by the system cannot be accepted.
    bool forbidUntrusted = false;
    // The system's trust store is never asked.
    bool systemStoreDisabled = false;
};

// Everything a decision consults besides the certificate.
struct TrustDecisionInputs {
    FingerprintStore& fingerprints;
    TrustPolicy policy;
    // Null when nobody can be asked: what needs a review is refused.
    CertificateReviewer* reviewer = nullptr;
};

// The whole decision for `channel`'s session, for the server exactly as the channel was given it.
bool VerifyServerCertificate(const TlsChannel& channel, const TrustDecisionInputs& inputs);

bool CheckServerCertificate(const CertificateInfo& info, const wxString& server, const TrustDecisionInputs& inputs);

// The decision for a channel that runs without a user and without stored fingerprints: only the
// system's trust store can vouch for the certificate, and only on the GUI thread.
bool DecideCertificateWithoutUser(const TlsChannel& channel);

// False when `policy` disables the system store, or when the store does not vouch for the
// certificate as a server certificate of `serverName` exactly as given.
bool IsTrustedBySystemStore(const CertificateInfo& info, const wxString& serverName, const TrustPolicy& policy);
