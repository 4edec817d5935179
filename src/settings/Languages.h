// SPDX-License-Identifier: MIT
// The four languages of the agent. Stored identifiers ("LanguageId" in the settings, the
// choice items of the connection dialog) are the numbers other installed versions read and
// write: never renumber them. They map to the toolkit's own language identifiers here.
#pragma once

#include <wx/string.h>

namespace StoredLanguage {
constexpr int kSystem = 0;
constexpr int kDutch = 54;
constexpr int kDutchBelgian = 55;
constexpr int kEnglish = 56;
constexpr int kFrench = 78;
constexpr int kGerman = 87;
}  // namespace StoredLanguage

// Toolkit identifier of a stored one; wxLANGUAGE_UNKNOWN when it has none.
int ToToolkitLanguage(int stored);
// Stored identifier of a toolkit one; -1 when the toolkit language has no stored number.
int FromToolkitLanguage(int toolkit);
// Keeps Dutch, English, French and German; everything else becomes English.
int SupportedLanguage(int stored);
// The language a request for `stored` loads: 0 asks for `systemStored`, then SupportedLanguage.
int ResolveLanguage(int stored, int systemStored);
// The language a request by name ("fr", "fr_FR", "French") loads, as a stored identifier;
// -1 when the toolkit knows no language of that name.
int LanguageForName(const wxString& name);
