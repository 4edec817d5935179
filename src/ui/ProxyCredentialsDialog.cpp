// SPDX-License-Identifier: MIT
#include "ui/ProxyCredentialsDialog.h"

#include "base/SecretText.h"
#include "net/ProxyChoiceRules.h"
#include "ui/MessageBox.h"
#include "ui/AgentImages.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Only OK is routed to OnOk; Cancel keeps its default handling, which ends the dialog with
// wxID_CANCEL.
wxBEGIN_EVENT_TABLE(ProxyCredentialsDialog, wxDialog)
    EVT_BUTTON(wxID_OK, ProxyCredentialsDialog::OnOk)
wxEND_EVENT_TABLE()

ProxyCredentialsDialog::ProxyCredentialsDialog(const wxString& refusal, const wxString& userName)
    : wxDialog(nullptr, wxID_ANY, _("Proxy authentication"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // Icons are set only once AgentImages::Create has run; otherwise Get is null and the dialog
    // keeps the default ones.
    if (AgentImages* images = AgentImages::Get())
        SetIcons(images->AppIcons());
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, _("Authentication required by proxy.")), 0, wxALL, kBorder);
    if (!refusal.empty()) {
        auto* refused = new wxStaticText(this, wxID_ANY, refusal);
        refused->SetName("refusal");
        // The refusal wraps within the dialog's width less the borders: 250 - 4 * 5 = 230 DIP.
        refused->Wrap(FromDIP(kWidth - 4 * kBorder));
        column->Add(refused, 0, wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    }
    // Two columns, label and field; the field column takes any extra width.
    auto* grid = new wxFlexGridSizer(2, kBorder, kBorder);
    grid->AddGrowableCol(1);
    user = new wxTextCtrl(this, wxID_ANY, userName);
    password = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Username")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(user, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Password")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(password, 1, wxEXPAND);
    column->Add(grid, 1, wxEXPAND | wxALL, kBorder);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, kBorder);
    SetSizer(column);
    Fit();
    // Fit gives the height; the width is then fixed at kWidth, in pixels scaled for the display.
    SetSize(wxSize(FromDIP(kWidth), GetSize().GetHeight()));
    CentreOnScreen();
    // The focus goes to the first field the user still has to fill.
    if (userName.empty())
        user->SetFocus();
    else
        password->SetFocus();
}

wxString ProxyCredentialsDialog::UserName() const
{
    return user->GetValue();
}

wxString ProxyCredentialsDialog::Password() const
{
    return password->GetValue();
}

bool ProxyCredentialsDialog::Require(wxTextCtrl* field, const wxString& message)
{
    if (!field->GetValue().empty())
        return true;
    // The dialog is the parent, so the warning sits over it and is not forced on top.
    ShowMessageBox(message, _("Proxy authentication"), wxOK | wxICON_WARNING, this);
    field->SetFocus();
    return false;
}

bool ProxyCredentialsDialog::CheckFields()
{
    // Short-circuit: with both empty, only the user-name warning is shown and the focus goes
    // there.
    return Require(user, _("Enter username")) && Require(password, _("Enter password"));
}

void ProxyCredentialsDialog::OnOk(wxCommandEvent&)
{
    // On failure the dialog stays open, with the focus already moved to the empty field.
    if (CheckFields())
        EndModal(wxID_OK);
}

bool AskProxyCredentials(ProxyChoice& proxy, const wxString& refusal)
{
    ProxyCredentialsDialog dialog(refusal, proxy.user);
    // Cancelled or closed: `proxy` is left unchanged.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The local copy is wiped once it has been handed to SetProxyCredentials; the user name is not
    // wiped.
    wxString password = dialog.Password();
    SetProxyCredentials(proxy, dialog.UserName(), password);
    WipeText(password);
    return true;
}
