// SPDX-License-Identifier: MIT
// Whether the agent trusts the server it just completed a handshake with: a fingerprint the
// user accepted for this server, or the system's trust store, or else the user's review.
// Runs on the GUI thread while the connection's worker waits.
#pragma once

#include <wx/string.h>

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

// The whole decision for `channel`'s session. Without a reviewer (null) nobody can be asked:
// what needs a review is refused.
bool VerifyServerCertificate(TlsChannel* channel, CertificateReviewer* reviewer);

bool CheckServerCertificate(const CertificateInfo& info, CertificateReviewer* reviewer);

// The decision for a channel that runs without a user: checked in place on the GUI thread,
// refused anywhere else.
bool DecideCertificateWithoutUser(TlsChannel& channel);

// False when "DontUseWindowsCertificateStore" is set, or when the store does not vouch for
// the certificate as a server certificate of `serverName` exactly as given.
bool IsTrustedBySystemStore(const CertificateInfo& info, const wxString& serverName);
