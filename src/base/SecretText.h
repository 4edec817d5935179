// SPDX-License-Identifier: MIT
// A string that held a secret.
#pragma once

#include <wx/string.h>

// Overwrites the characters of `text` before emptying it.
void WipeText(wxString& text);
