// SPDX-License-Identifier: MIT
// The review of a server certificate the agent does not trust: the user accepts it for the
// server (Yes), adds it beside the accepted ones (Add), or refuses it (Cancel); under the
// policy only OK is offered. The modal result is the identifier of the button pressed.
#pragma once

#include "net/CertificateTrust.h"

#include <wx/dialog.h>

struct CertificateInfo;

class CertificateReviewDialog : public wxDialog {
public:
    CertificateReviewDialog(wxWindow* parent, const CertificateInfo& info, const wxString& serverName,
                            const wxString& knownFingerprints, bool policyForbids);

private:
    void OnButton(wxCommandEvent& event);
};

// The user reviews through this dialog; a certificate that cannot be read is reported in a
// message box.
class CertificateReviewDialogs : public CertificateReviewer {
public:
    int Review(const CertificateInfo& info, const wxString& server, const wxString& known,
               bool forbidUntrusted) override;
    void ReportMissingCertificate() override;
};
