// SPDX-License-Identifier: MIT
#include "ui/connect/AuthenticationChoicebook.h"

#include <wx/choice.h>

AuthenticationChoicebook::AuthenticationChoicebook(wxWindow* parent, wxChoice* choice)
    : wxChoicebook(parent, wxID_ANY), selector(choice)
{
    // The book's own selector stays hidden: the dialog's choice stands in for it.
    GetChoiceCtrl()->Hide();
    // Hiding the control sizer as well keeps the hidden choice from taking room in the book.
    GetControlSizer()->Show(false);
    // The dialog's choice drives the book; OnPageChanged feeds changes back to the choice.
    choice->Bind(wxEVT_CHOICE, &AuthenticationChoicebook::OnSelectorChoice, this);
    Bind(wxEVT_CHOICEBOOK_PAGE_CHANGED, &AuthenticationChoicebook::OnPageChanged, this);
}

bool AuthenticationChoicebook::TransferDataFromWindow()
{
    wxWindow* page = GetCurrentPage();
    // With no page there is nothing to give back, which counts as success; otherwise only the
    // selected page runs its validators, so the hidden method's fields cannot block the dialog.
    return page == nullptr || page->TransferDataFromWindow();
}

void AuthenticationChoicebook::OnSelectorChoice(wxCommandEvent& event)
{
    // The selection is compared first so the two handlers do not set each other again and again.
    if (event.GetSelection() != GetSelection())
        SetSelection(event.GetSelection());
}

void AuthenticationChoicebook::OnPageChanged(wxBookCtrlEvent& event)
{
    if (selector->GetSelection() != event.GetSelection())
        selector->SetSelection(event.GetSelection());
    // Skipped so the dialog's own handler for page changes runs too.
    event.Skip();
}
