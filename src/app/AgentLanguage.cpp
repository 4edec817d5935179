// SPDX-License-Identifier: MIT
#include "app/AgentLanguage.h"

#include "base/Log.h"
#include "base/ProductIdentity.h"
#include "settings/AgentPaths.h"
#include "settings/Languages.h"

#include <wx/intl.h>

AgentLanguage::AgentLanguage() = default;
// The destructor is defined here, not in the header, because the header only forward-declares
// wxLocale and the unique_ptr member needs the complete type to delete it.
AgentLanguage::~AgentLanguage() = default;

bool AgentLanguage::Load(const wxString& name)
{
    LogPrintf("KWLoadLanguage(%s)", static_cast<const char*>(name.mb_str()));
    // An empty name takes the stored-number path with StoredLanguage::kSystem, so both overloads
    // share the same resolution and loading.
    if (name.empty())
        return Load(StoredLanguage::kSystem);
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(name);
    if (info == nullptr) {
        LogPrintf("Language information not found");
        return false;
    }
    // The toolkit's language id is turned into the agent's stored numbering before loading, so a
    // name like "fr_FR" and its stored number load the same way.
    return Load(FromToolkitLanguage(info->Language));
}

bool AgentLanguage::Load(int requested)
{
    LogPrintf("KWLoadLanguage(%d)", requested);
    int systemLanguage = 0;
    if (requested == StoredLanguage::kSystem) {
        systemLanguage = FromToolkitLanguage(wxLocale::GetSystemLanguage());
        LogPrintf("System Language(%d)", systemLanguage);
    }
    // languageId is set before any load is tried, so Id() and CanonicalName() report the resolved
    // language even when this call returns false.
    const int resolved = ResolveLanguage(requested, systemLanguage);
    const int toolkit = ToToolkitLanguage(resolved);
    languageId = resolved;
    if (locale && locale->GetLanguage() == toolkit) {
        LogPrintf("Language already loaded");
        return true;
    }
    // The previous locale is released before the availability check, so an unavailable language
    // leaves no locale installed at all.
    locale.reset();
    if (!wxLocale::IsAvailable(toolkit)) {
        LogPrintf("This language is not available in the system.");
        return false;
    }
    locale = std::make_unique<wxLocale>();
    wxLocale::AddCatalogLookupPathPrefix(AgentPaths::Get().ProgramDir() + "/locale");
    wxLocale::AddCatalogLookupPathPrefix(AgentPaths::Get().InstalledCatalogueDir());
    // A failed Init is only logged; the result depends on whether the agent's own catalogue is
    // found.
    if (!locale->Init(toolkit, wxLOCALE_LOAD_DEFAULT))
        LogPrintf("Cannot initialize locale and load wxstd.mo file");
    // On this failure the new locale stays installed, so a later Load of the same language stops
    // at the "already loaded" check and returns true.
    if (!locale->AddCatalog(kCatalogName)) {
        LogPrintf("Cannot find %s.mo file", kCatalogName);
        return false;
    }
    LogPrintf("Language (%d) loaded", resolved);
    return true;
}

wxString AgentLanguage::CanonicalName() const
{
    const int toolkit = ToToolkitLanguage(languageId);
    // A stored number with no toolkit language gives an empty name rather than a lookup of
    // wxLANGUAGE_UNKNOWN.
    if (toolkit == wxLANGUAGE_UNKNOWN)
        return wxString();
    return wxLocale::GetLanguageCanonicalName(toolkit);
}
