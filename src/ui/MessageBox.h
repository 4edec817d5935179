// SPDX-License-Identifier: MIT
// The agent's message boxes. Without a parent a box is kept on top, so that it is not lost
// behind other programs' windows while the agent has no window of its own.
#pragma once

#include <wx/string.h>

class wxWindow;

// The box's result (wxID_OK, wxID_YES, ...).
int ShowMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent = nullptr);

// A yes/no question whose buttons say what they do; the result is wxID_YES or wxID_NO.
int ShowQuestionBox(const wxString& text, const wxString& caption, const wxString& yesLabel, const wxString& noLabel);

// An error box with the caption "<product> Error".
void ShowErrorBox(const wxString& message);
