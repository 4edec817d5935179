// SPDX-License-Identifier: MIT
// A column of rows, each a label followed by its input field; the labels share one width so
// that the fields line up.
#pragma once

#include <wx/sizer.h>

#include <vector>

class wxStaticText;

class FieldsSizer : public wxBoxSizer {
public:
    FieldsSizer() : wxBoxSizer(wxVERTICAL) {}

    void AddRow(wxStaticText* label, wxWindow* field);

private:
    void AlignLabels();

    std::vector<wxStaticText*> labels;
};
