// SPDX-License-Identifier: MIT
// Connection profiles in the agent's settings: the named profiles under "Profiles", the record
// of the last connection at the top, "CurrentProfile" and "LanguageId", and the rules that
// choose the record the connection dialog starts with.
#pragma once

#include "settings/ProfileRecord.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

class AgentSettings;

using ProfileList = std::vector<ProfileRecord>;

// What the connection dialog starts with.
struct StartValues {
    int32_t languageId = 0;
    wxString currentProfileName;
    ProfileRecord current;
    ProfileList profiles;
};

class ProfileStore {
public:
    explicit ProfileStore(AgentSettings& settings) : settings(settings) {}

    // A name never opens a sub-group: "~" becomes "~~", then "/" becomes "~".
    static wxString EscapeName(const wxString& name);
    // The group of a named profile, with its trailing "/"; empty for the top.
    static wxString BasePath(const wxString& profileName);

    // Absent keys leave their defaults; the user or service that "Auth" does not name keeps what
    // the record held.
    void LoadRecord(ProfileRecord& record, const wxString& path) const;
    // Never writes the password.
    void SaveRecord(const ProfileRecord& record, const wxString& profileName);
    // Rewrites the language and every profile, then writes the store out.
    void SaveProfiles(const ProfileList& profiles, int32_t languageId);
    void SaveCurrentProfileName(const wxString& name);
    StartValues ReadStartValues() const;

private:
    void ReadProfiles(StartValues& values) const;
    static void ChooseCurrent(StartValues& values, ProfileRecord root);

    AgentSettings& settings;
};
