// SPDX-License-Identifier: MIT
#include "ui/CertificateReviewDialog.h"

#include "ui/MessageBox.h"
#include "net/CertificateReviewContent.h"
#include "ui/CertSizer.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace {

// Buttons get half of it each side, so neighbouring buttons are a whole kBorder apart.
constexpr int kBorder = 10;

// The label is set after construction through SetLabelText, so a '&' in the text is shown rather
// than taken as a mnemonic.
wxStaticText* NewText(wxWindow* parent, const wxString& text)
{
    auto* control = new wxStaticText(parent, wxID_ANY, wxString());
    control->SetLabelText(text);
    return control;
}

wxButton* AddButton(wxWindow* parent, wxSizer* sizer, wxWindowID id)
{
    // With only a stock identifier, the button takes its stock label, such as "Yes" or "Cancel".
    auto* button = new wxButton(parent, id);
    sizer->Add(button, 0, wxALL, kBorder / 2);
    return button;
}

// Enter never trusts a certificate: the button that refuses (or, under the policy, the only
// one) is the default and has the keyboard focus.
void MakeDefault(wxButton* button)
{
    button->SetDefault();
    button->SetFocus();
}

wxSizer* NewButtonRow(wxWindow* parent, CertificateReviewContent::Buttons buttons)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // OkOnly gives a single OK button, which is therefore the default.
    if (buttons == CertificateReviewContent::Buttons::OkOnly) {
        MakeDefault(AddButton(parent, row, wxID_OK));
        return row;
    }
    // Left to right: Yes, Cancel (default and focused), and Add only for YesCancelAdd.
    AddButton(parent, row, wxID_YES);
    MakeDefault(AddButton(parent, row, wxID_CANCEL));
    if (buttons == CertificateReviewContent::Buttons::YesCancelAdd)
        AddButton(parent, row, wxID_ADD);
    return row;
}

}  // namespace

CertificateReviewDialog::CertificateReviewDialog(wxWindow* parent, const CertificateInfo& info, const wxString& serverName,
                                                 const wxString& knownFingerprints, bool policyForbids)
{
    // The content is computed before Create, because the title comes from it.
    const CertificateReviewContent content(info, serverName, knownFingerprints, policyForbids);
    Create(parent, wxID_ANY, content.title, wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    wxStaticText* first = NewText(this, content.firstText);
    // Red marks a certificate that changed from the known one.
    if (content.changed)
        first->SetForegroundColour(*wxRED);
    auto* rows = new CertSizer;
    for (const auto& [label, value] : content.rows)
        rows->AddRow(this, label, value);
    wxStaticText* second = NewText(this, content.secondText);

    // The texts take the width of the certificate rows.
    const int width = rows->CalcMin().GetWidth() - 2 * CertSizer::kCellBorder;
    first->Wrap(width);
    second->Wrap(width);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(first, 0, wxALL | wxEXPAND, kBorder);
    top->Add(new wxStaticLine(this), 0, wxLEFT | wxRIGHT | wxEXPAND, kBorder);
    // Proportion 1 lets the rows take the extra height when the dialog is resized.
    top->Add(rows, 1, wxALL | wxEXPAND, kBorder / 2);
    top->Add(new wxStaticLine(this), 0, wxLEFT | wxRIGHT | wxEXPAND, kBorder);
    top->Add(second, 0, wxALL | wxEXPAND, kBorder);
    top->Add(NewButtonRow(this, content.buttons), 0, wxALL | wxALIGN_RIGHT, kBorder / 2);
    SetSizerAndFit(top);
    // Under the policy only OK exists, so Escape ends with OK; otherwise Escape refuses as Cancel
    // does.
    SetEscapeId(policyForbids ? wxID_OK : wxID_CANCEL);
    // One handler for every button, including Yes and Add, which end nothing by default.
    Bind(wxEVT_BUTTON, &CertificateReviewDialog::OnButton, this);
    CentreOnScreen();
}

// Every button ends the dialog with its own identifier.
void CertificateReviewDialog::OnButton(wxCommandEvent& event)
{
    // ShowModal then returns this identifier to Review's caller.
    EndModal(event.GetId());
}

int CertificateReviewDialogs::Review(const CertificateInfo& info, const wxString& server, const wxString& known,
                                     bool forbidUntrusted)
{
    // No parent: the dialog is on its own on the screen, centred by its constructor.
    CertificateReviewDialog dialog(nullptr, info, server, known, forbidUntrusted);
    return dialog.ShowModal();
}

void CertificateReviewDialogs::ReportMissingCertificate()
{
    // Attached to the main window when there is one; without it ShowMessageBox keeps the box on
    // top.
    ShowMessageBox(_("SHA1 sum of server certificate is empty"), _("Invalid server certificate"), wxOK | wxICON_ERROR,
                   wxApp::GetMainTopWindow());
}
