// SPDX-License-Identifier: MIT
#include "settings/ProfileStore.h"

#include "base/Log.h"
#include "settings/AgentSettings.h"
#include "settings/SettingNames.h"

#include <wx/config.h>

#include <algorithm>
#include <limits>

namespace {

constexpr char kAuthKerberos[] = "kerberos";
constexpr char kAuthPassword[] = "password";

}  // namespace

// Doubling "~" first keeps names apart: "a/b" becomes "a~b" and "a~b" becomes "a~~b"; replacing
// "/" first would turn "a/b" into "a~~b" as well.
wxString ProfileStore::EscapeName(const wxString& name)
{
    wxString escaped = name;
    escaped.Replace("~", "~~");
    escaped.Replace("/", "~");
    return escaped;
}

wxString ProfileStore::BasePath(const wxString& profileName)
{
    if (profileName.empty())
        return wxString();
    // Example: "Home/Lab" gives "Profiles/Home~Lab/".
    return wxString(Setting::kProfilesGroup) + "/" + EscapeName(profileName) + "/";
}

void ProfileStore::LoadRecord(ProfileRecord& record, const wxString& path) const
{
    // An empty path reads the root record at the top; any other path is used as given, without
    // EscapeName, since ReadProfiles passes group names as they are stored.
    const wxString base = path.empty() ? path : path + "/";
    settings.ReadString(base + Setting::kProfileName.name, record.name, Setting::kProfileName.defaultValue);
    wxString auth;
    settings.ReadString(base + Setting::kProfileAuth.name, auth, Setting::kProfileAuth.defaultValue);
    settings.ReadString(base + Setting::kProfileServer.name, record.server, Setting::kProfileServer.defaultValue);
    // When Auth is absent its default "password" applies, so Username is read; an Auth value that
    // is neither text reads neither field.
    if (auth == kAuthPassword)
        settings.ReadString(base + Setting::kProfileUsername.name, record.user, Setting::kProfileUsername.defaultValue);
    else if (auth == kAuthKerberos)
        settings.ReadString(base + Setting::kProfileKrb5Service.name, record.service,
                            Setting::kProfileKrb5Service.defaultValue);
    wxString proxy;
    settings.ReadString(base + Setting::kProfileProxy.name, proxy, Setting::kProfileProxy.defaultValue);
    record.SetProxyFromText(proxy);
}

void ProfileStore::SaveRecord(const ProfileRecord& record, const wxString& profileName)
{
    const wxString base = BasePath(profileName);
    wxConfigBase& out = settings.Writable();
    // ReadProfiles skips a group without ProfileName, so a named profile needs this entry to be
    // read back; the top record gets none here.
    if (!record.name.empty() && !base.empty())
        out.Write(base + Setting::kProfileName.name, record.name);
    // Only the field that Auth names is written; at the top an earlier value of the other field
    // can remain, and LoadRecord ignores it because it reads only the one Auth names.
    if (record.IsKerberosForm()) {
        out.Write(base + Setting::kProfileAuth.name, wxString(kAuthKerberos));
        out.Write(base + Setting::kProfileKrb5Service.name, record.service);
    } else {
        out.Write(base + Setting::kProfileAuth.name, wxString(kAuthPassword));
        out.Write(base + Setting::kProfileUsername.name, record.user);
    }
    out.Write(base + Setting::kProfileServer.name, record.server);
    out.Write(base + Setting::kProfileProxy.name, record.ProxyValue());
}

void ProfileStore::SaveProfiles(const ProfileList& profiles, int32_t languageId)
{
    // Every write goes to the one writable source; the language is written as a long because the
    // store keeps numbers that way.
    settings.Writable().Write(Setting::kLanguageId.name, static_cast<long>(languageId));
    // Absent is fine: there was nothing to remove.
    if (!settings.DeleteGroup(Setting::kProfilesGroup))
        LogPrintf("no stored profiles to remove");
    // After the delete the group holds exactly the listed profiles, each under BasePath of its own
    // name.
    for (const ProfileRecord& record : profiles)
        SaveRecord(record, record.name);
    // A failure is only logged; the caller gets no result.
    if (!settings.Flush())
        LogPrintf("the profiles could not be written");
}

void ProfileStore::SaveCurrentProfileName(const wxString& name)
{
    // Not flushed here: the name reaches disk at the next Flush or when the SettingsFile is
    // destroyed with pending changes.
    settings.Writable().Write(Setting::kCurrentProfile.name, name);
}

StartValues ProfileStore::ReadStartValues() const
{
    StartValues values;
    long language = Setting::kLanguageId.defaultValue;
    // A stored number outside the int32_t range keeps the default 0, the system's language,
    // instead of being truncated.
    if (settings.ReadLong(Setting::kLanguageId.name, language) && language >= std::numeric_limits<int32_t>::min() &&
        language <= std::numeric_limits<int32_t>::max())
        values.languageId = static_cast<int32_t>(language);
    ReadProfiles(values);
    values.currentProfileName = settings.ReadText(Setting::kCurrentProfile);
    ProfileRecord root;
    // The top record is read last, after the list and the current name, so ChooseCurrent can
    // compare it with them.
    LoadRecord(root, wxString());
    ChooseCurrent(values, std::move(root));
    return values;
}

void ProfileStore::ReadProfiles(StartValues& values) const
{
    const wxString group = Setting::kProfilesGroup;
    // ListGroups answers from the first source that has "Profiles", so profiles in later sources
    // are not merged in.
    for (const wxString& name : settings.ListGroups(group)) {
        const wxString path = group + "/" + name;
        // The profile's name comes from its ProfileName entry, not from the group name.
        if (!settings.HasKey(path + "/" + Setting::kProfileName.name))
            continue;
        ProfileRecord record;
        LoadRecord(record, path);
        // A group whose ProfileName is empty becomes the current record, though ChooseCurrent may
        // replace it.
        if (record.name.empty())
            values.current = record;
        else
            values.profiles.push_back(record);
    }
}

void ProfileStore::ChooseCurrent(StartValues& values, ProfileRecord root)
{
    const auto named = std::find_if(values.profiles.begin(), values.profiles.end(), [&](const ProfileRecord& p) {
        return p.name == values.currentProfileName;
    });
    // Example: CurrentProfile "Office" names a listed profile; a root with Office's fields shows
    // Office, while a root with another server shows the root unnamed.
    if (named != values.profiles.end() && !values.currentProfileName.empty()) {
        values.current = *named;
        root.name = values.currentProfileName;
        if (!root.Equals(*named)) {
            // The last connection changed something: show those values, detached from the profile.
            root.name.clear();
            values.current = root;
        }
        return;
    }
    // Otherwise a root with a name no listed profile has joins the list, and values.current stays
    // as ReadProfiles left it.
    const bool taken = std::any_of(values.profiles.begin(), values.profiles.end(),
                                   [&](const ProfileRecord& p) { return p.name == root.name; });
    if (!root.name.empty() && !taken) {
        values.profiles.push_back(root);
        return;
    }
    // Names stay unique: a root record named like another profile is shown unnamed.
    root.name.clear();
    values.current = root;
}
