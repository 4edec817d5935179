// SPDX-License-Identifier: MIT
#include "base/SecretText.h"

// Spaces overwrite each character in place before clear releases the storage.
void WipeText(wxString& text)
{
    for (wxString::iterator it = text.begin(); it != text.end(); ++it)
        *it = ' ';
    text.clear();
}
