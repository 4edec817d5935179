// SPDX-License-Identifier: MIT
// The review of a server certificate the agent does not trust: the user accepts it for the
// server (Yes), adds it beside the accepted ones (Add), or refuses it (Cancel); under the
// policy only OK is offered. The modal result is the identifier of the button pressed.
#pragma once

#include <wx/dialog.h>

struct CertificateInfo;

class CRevievCertDialog : public wxDialog {
public:
    CRevievCertDialog(wxWindow* parent, const CertificateInfo& info, const wxString& serverName,
                      const wxString& knownFingerprints, bool policyForbids);

private:
    void OnButton(wxCommandEvent& event);
};
