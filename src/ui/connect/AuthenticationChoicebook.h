// SPDX-License-Identifier: MIT
// The pages of the authentication methods. Its page selector is a choice the dialog creates
// and places on its own row, so that it takes its own place in the keyboard order; only the
// selected page gives its fields back.
#pragma once

#include <wx/choicebk.h>

class wxChoice;

class AuthenticationChoicebook : public wxChoicebook {
public:
    AuthenticationChoicebook(wxWindow* parent, wxChoice* choice);

    bool TransferDataFromWindow() override;

private:
    void OnSelectorChoice(wxCommandEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);

    wxChoice* selector;
};
