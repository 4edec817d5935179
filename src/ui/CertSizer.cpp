// SPDX-License-Identifier: MIT
#include "ui/CertSizer.h"

#include <wx/stattext.h>

// No gaps between cells: the spacing comes from the kCellBorder around each cell.
CertSizer::CertSizer() : wxGridBagSizer(0, 0) {}

void CertSizer::AddRow(wxWindow* parent, const wxString& label, const wxString& value)
{
    auto* labelText = new wxStaticText(parent, wxID_ANY, wxString());
    labelText->SetLabelText(label);
    auto* valueText = new wxStaticText(parent, wxID_ANY, wxString());
    valueText->SetLabelText(value);
    valueText->Wrap(kMaxValueWidth);
    // Labels go right-aligned in column 0 and values in column 1; `row` advances so each call
    // fills the next row.
    Add(labelText, wxGBPosition(row, 0), wxDefaultSpan, wxALL | wxALIGN_RIGHT, kCellBorder);
    Add(valueText, wxGBPosition(row, 1), wxDefaultSpan, wxALL | wxEXPAND, kCellBorder);
    ++row;
}
