// SPDX-License-Identifier: MIT
// Text that may carry a secret: a URL with a password in it, and a string that held one.
#pragma once

#include <wx/string.h>

// `url` with the password of its user information, if any, replaced by "******".
wxString UrlWithoutPassword(const wxString& url);

// Overwrites the characters of `text` before emptying it.
void WipeText(wxString& text);
