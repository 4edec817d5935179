// SPDX-License-Identifier: MIT
// Asks the user for the user name and password a proxy wants. Refuses to close with OK while
// either field is empty.
#pragma once

#include "settings/ConnectionParameters.h"

#include <wx/dialog.h>

class wxTextCtrl;

// Shows the dialog with the user name `proxy` holds, and `refusal` under its first line when
// not empty; the credentials entered go into `proxy`. True when they were entered.
bool AskProxyCredentials(ProxyChoice& proxy, const wxString& refusal = wxString());

class ProxyCredentialsDialog : public wxDialog {
public:
    static constexpr int kWidth = 250;
    static constexpr int kBorder = 5;

    // `user` fills the user-name field; the password field then has the focus.
    explicit ProxyCredentialsDialog(const wxString& refusal = wxString(), const wxString& user = wxString());

    wxString UserName() const;
    wxString Password() const;
    // Both fields filled; otherwise warns the user and puts the focus on the empty field.
    bool CheckFields();
    wxTextCtrl* UserField() const { return user; }
    wxTextCtrl* PasswordField() const { return password; }

private:
    void OnOk(wxCommandEvent& event);
    bool Require(wxTextCtrl* field, const wxString& message);

    wxTextCtrl* user = nullptr;
    wxTextCtrl* password = nullptr;

    wxDECLARE_EVENT_TABLE();
};
