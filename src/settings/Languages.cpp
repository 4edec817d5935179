// SPDX-License-Identifier: MIT
#include "settings/Languages.h"

#include <wx/intl.h>
#include <wx/language.h>

namespace {

// Each row pairs a number from StoredLanguage with the toolkit's identifier; kSystem (0) has no
// row, so ToToolkitLanguage answers wxLANGUAGE_UNKNOWN for it.
struct LanguagePair {
    int stored;
    int toolkit;
};

// English maps only to the UK variant, and Belgian Dutch has its own row apart from Dutch.
const LanguagePair kLanguages[] = {
    {StoredLanguage::kDutch, wxLANGUAGE_DUTCH},
    {StoredLanguage::kDutchBelgian, wxLANGUAGE_DUTCH_BELGIAN},
    {StoredLanguage::kEnglish, wxLANGUAGE_ENGLISH_UK},
    {StoredLanguage::kFrench, wxLANGUAGE_FRENCH},
    {StoredLanguage::kGerman, wxLANGUAGE_GERMAN},
};

}  // namespace

int ToToolkitLanguage(int stored)
{
    for (const LanguagePair& pair : kLanguages) {
        if (pair.stored == stored)
            return pair.toolkit;
    }
    return wxLANGUAGE_UNKNOWN;
}

int FromToolkitLanguage(int toolkit)
{
    // The toolkit has entries both for a language and for the language in one country (the
    // system's "nl_NL" is not the "nl" entry): compare canonical names.
    const wxLanguageInfo* info = wxLocale::GetLanguageInfo(toolkit);
    if (info == nullptr)
        return -1;
    // The bare language ("nl") and its country form ("nl_NL") give the same stored number because
    // the toolkit identifier may be either; "en_GB" is the only English name, so any other English
    // variant gives -1.
    const struct {
        const char* name;
        int stored;
    } kNames[] = {
        {"nl", StoredLanguage::kDutch},   {"nl_NL", StoredLanguage::kDutch}, {"nl_BE", StoredLanguage::kDutchBelgian},
        {"en_GB", StoredLanguage::kEnglish}, {"fr", StoredLanguage::kFrench}, {"fr_FR", StoredLanguage::kFrench},
        {"de", StoredLanguage::kGerman},  {"de_DE", StoredLanguage::kGerman},
    };
    for (const auto& entry : kNames) {
        if (info->CanonicalName == entry.name)
            return entry.stored;
    }
    return -1;
}

int SupportedLanguage(int stored)
{
    // Belgian Dutch, kSystem, -1 and every unknown number fall to English: 55 gives 56, -1 gives
    // 56.
    switch (stored) {
    case StoredLanguage::kDutch:
    case StoredLanguage::kEnglish:
    case StoredLanguage::kFrench:
    case StoredLanguage::kGerman:
        return stored;
    default:
        return StoredLanguage::kEnglish;
    }
}

int ResolveLanguage(int stored, int systemStored)
{
    // Example: (0, 78) gives 78, (0, -1) gives 56 and (55, anything) gives 56.
    return SupportedLanguage(stored == StoredLanguage::kSystem ? systemStored : stored);
}

int LanguageForName(const wxString& name)
{
    const wxLanguageInfo* info = name.empty() ? nullptr : wxLocale::FindLanguageInfo(name);
    if (info == nullptr)
        return -1;
    // A language the toolkit knows but the table lacks gives -1 from FromToolkitLanguage, which
    // SupportedLanguage turns into English, so -1 comes back only when the name itself is unknown
    // or empty.
    return SupportedLanguage(FromToolkitLanguage(info->Language));
}
