// SPDX-License-Identifier: MIT
// The label and value rows of the certificate review dialog.
#pragma once

#include <wx/gbsizer.h>
#include <wx/string.h>

class wxWindow;

class CertSizer : public wxGridBagSizer {
public:
    static constexpr int kCellBorder = 5;
    // A long name from a certificate wraps at its separators instead of widening the dialog.
    static constexpr int kMaxValueWidth = 600;

    CertSizer();
    // Label and value are shown as plain text: a '&' in a certificate name stays a '&'.
    void AddRow(wxWindow* parent, const wxString& label, const wxString& value);

private:
    int row = 0;
};
