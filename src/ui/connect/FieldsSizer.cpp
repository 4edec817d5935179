// SPDX-License-Identifier: MIT
#include "ui/connect/FieldsSizer.h"

#include <wx/stattext.h>

#include <algorithm>

namespace {

// Gap in pixels between a label and its field, and below each row.
constexpr int kGap = 5;

}  // namespace

void FieldsSizer::AddRow(wxStaticText* label, wxWindow* field)
{
    // The field gets proportion 1, so it takes the row's spare width.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    row->Add(field, 1, wxALIGN_CENTER_VERTICAL);
    Add(row, 0, wxEXPAND | wxBOTTOM, kGap);
    labels.push_back(label);
    // Runs on every add, so a later, wider label also widens the labels added before it.
    AlignLabels();
}

void FieldsSizer::AlignLabels()
{
    // Labels of 40 and 70 pixels both get a minimum width of 70, and their height stays at the
    // default.
    int width = 0;
    for (wxStaticText* label : labels)
        width = std::max(width, label->GetBestSize().GetWidth());
    for (wxStaticText* label : labels)
        label->SetMinSize(wxSize(width, -1));
}
