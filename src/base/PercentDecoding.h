// SPDX-License-Identifier: MIT
// "%XX" escapes, as URLs and option strings write bytes that cannot stand as they are.
#pragma once

#include <wx/string.h>

// What a "%" without two hexadecimal digits after it does.
enum class BadEscape {
    Keep,    // it stays in the text as it is
    Refuse,  // the text cannot be decoded
};

// The text `text` stands for: "%XX" is the byte XX, every other character its UTF-8 bytes, and
// the bytes read as UTF-8, or as ISO-8859-1 when they are not UTF-8 ("%C3%A9" and "%E9" are both
// "é"). The bytes pass through wiped storage only, so a password may be decoded. False, with
// `decoded` untouched, when `bad` is Refuse and an escape is incomplete.
bool PercentDecode(const wxString& text, wxString& decoded, BadEscape bad);

// The same, keeping incomplete escapes.
wxString PercentDecoded(const wxString& text);
