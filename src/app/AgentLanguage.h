// SPDX-License-Identifier: MIT
// The agent's language: the toolkit locale and the agent's message catalogue, loaded from the
// program's own "locale" folder or an installation's catalogue directory.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>

class wxLocale;

class AgentLanguage {
public:
    AgentLanguage();
    ~AgentLanguage();
    AgentLanguage(const AgentLanguage&) = delete;
    AgentLanguage& operator=(const AgentLanguage&) = delete;

    // A stored language number (0: the system's); false when its catalogue could not be loaded.
    bool Load(int requested);
    // A language by name ("fr_FR"); empty: the system's.
    bool Load(const wxString& name);
    // The canonical name of the language loaded last (e.g. "fr_FR"), or empty.
    wxString CanonicalName() const;
    int32_t Id() const { return languageId; }

private:
    int32_t languageId = 0;
    std::unique_ptr<wxLocale> locale;
};
