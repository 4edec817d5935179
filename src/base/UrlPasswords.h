// SPDX-License-Identifier: MIT
// URLs may carry a password ("https://user:secret@host/", "corvane://host/?password=secret");
// log lines show it as "******".
#pragma once

#include <wx/string.h>

// `text` with the password of every URL in it, and the value of every "password" query
// parameter (its name decoded as links are), replaced; everything else stays as it is.
wxString HideUrlPasswords(const wxString& text);

// A proxy as it is written, "user:password@host:port" with or without "http://" in front, with
// the password replaced; a text without a password stays as it is.
wxString HideProxyPassword(const wxString& text);

// Where the authority of a URL-like `text` starts: after "scheme://" when the text begins with a
// scheme name (a letter, then letters, digits, '+', '-' or '.'), else at 0.
size_t AuthorityStart(const wxString& text);
