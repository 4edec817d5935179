// SPDX-License-Identifier: MIT
#include "ui/MessageBox.h"

#include "base/Log.h"
#include "base/ProductIdentity.h"
#include "base/UrlPasswords.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

int ShowMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent)
{
    // The log gets the text with URL passwords hidden; the box itself shows it unchanged.
    LogPrintfWide("message box '%s': %s", caption, HideUrlPasswords(text));
    // Stay-on-top is added only when no parent is given; with a parent the style is used as
    // passed.
    wxMessageDialog box(parent, text, caption, parent == nullptr ? style | wxSTAY_ON_TOP : style);
    return box.ShowModal();
}

int ShowQuestionBox(const wxString& text, const wxString& caption, const wxString& yesLabel, const wxString& noLabel)
{
    LogPrintfWide("message box '%s': %s", caption, HideUrlPasswords(text));
    wxMessageDialog box(nullptr, text, caption, wxYES_NO | wxICON_QUESTION | wxSTAY_ON_TOP);
    (void)box.SetYesNoLabels(yesLabel, noLabel);
    return box.ShowModal();
}

void ShowErrorBox(const wxString& message)
{
    // The caption reads "<product> Error", translated as a whole.
    ShowMessageBox(message, wxString::Format(_("%s Error"), kProductName), wxOK | wxICON_ERROR);
}
