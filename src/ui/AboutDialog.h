// SPDX-License-Identifier: MIT
// The About box: the product logo and the version, build and platform of the running agent.
#pragma once

#include <wx/dialog.h>

class AboutDialog : public wxDialog {
public:
    // `localeName` is the canonical name of the language in use, empty when it has none.
    // `source`: where the configuration in use came from, empty when none is loaded.
    AboutDialog(const wxString& localeName, const wxString& source);
};

// The text of the "Version" box.
wxString AboutVersionText(const wxString& localeName);

// Shows the About box modally and destroys it.
void ShowAboutDialog(const wxString& localeName, const wxString& source);
