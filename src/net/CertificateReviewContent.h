// SPDX-License-Identifier: MIT
// What the certificate review dialog says and offers, decided without a window.
#pragma once

#include <wx/string.h>

#include <utility>
#include <vector>

struct CertificateInfo;

struct CertificateReviewContent {
    enum class Buttons { OkOnly, YesCancel, YesCancelAdd };

    // `known` is the stored text for the server; a certificate counts as changed when it is
    // not empty. `policyForbids` leaves only the policy's text and the OK button.
    CertificateReviewContent(const CertificateInfo& info, const wxString& serverName, const wxString& known,
                             bool policyForbids);

    bool changed = false;
    wxString title;
    wxString firstText;  // shown in red for a changed certificate
    std::vector<std::pair<wxString, wxString>> rows;  // label, value
    wxString secondText;
    Buttons buttons = Buttons::YesCancel;
};
