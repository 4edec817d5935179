// SPDX-License-Identifier: MIT
// Whether the agent trusts the server it just completed a handshake with: a fingerprint the
// user accepted for this server, or the system's trust store, or else the user's review.
// Runs on the GUI thread while the connection's worker waits.
#pragma once

#include <wx/string.h>

class CKwSSL;
class wxWindow;
struct CertificateInfo;

// The whole decision for `channel`'s session. `progressWindow` (may be null) is hidden while
// the review dialog is shown.
bool VerifyServerCertificate(CKwSSL* channel, wxWindow* progressWindow);

bool CheckServerCertificate(const CertificateInfo& info, wxWindow* progressWindow);

// False when "DontUseWindowsCertificateStore" is set, or when the store does not vouch for
// the certificate as a server certificate of `serverName` exactly as given.
bool IsTrustedBySystemStore(const CertificateInfo& info, const wxString& serverName);
