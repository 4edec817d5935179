// SPDX-License-Identifier: MIT
// URLs may carry a password ("https://user:secret@host/"); log lines show it as "******".
#pragma once

#include <wx/string.h>

// `text` with the password of every URL in it replaced; everything else stays as it is.
wxString HideUrlPasswords(const wxString& text);
