// SPDX-License-Identifier: MIT
// URLs may carry a password ("https://user:secret@host/", "corvane://host/?password=secret");
// log lines show it as "******".
#pragma once

#include <wx/string.h>

// `text` with the password of every URL in it, and the value of every "password" query
// parameter (its name decoded as links are), replaced; everything else stays as it is.
wxString HideUrlPasswords(const wxString& text);
