// SPDX-License-Identifier: MIT
#include "settings/AgentSettings.h"

#include "base/Log.h"
#include "base/ProductIdentity.h"
#include "platform/config_files.h"
#include "settings/AgentPaths.h"

#include <wx/filename.h>

#include <limits>

namespace {

// Installed sources keep their values in this group; the portable file at its top.
constexpr char kAgentGroup[] = "/Agent";

// A source that takes part only when its file exists, positioned on the agent's group.
std::unique_ptr<SettingsFile> OpenIfPresent(const wxString& path, SettingsFile::Access access)
{
    if (!wxFileName::FileExists(path))
        return nullptr;
    auto source = SettingsFile::Open(path, access);
    source->SetPath(kAgentGroup);
    return source;
}

}  // namespace

AgentSettings* AgentSettings::instance = nullptr;

void AgentSettings::Create()
{
    if (instance == nullptr)
        instance = new AgentSettings;
}

void AgentSettings::Destroy()
{
    delete instance;
    instance = nullptr;
}

AgentSettings::AgentSettings()
{
    AgentPaths& paths = AgentPaths::Get();
    if (paths.Mode() == AgentPaths::kPortable || !paths.ConfigFileOption().empty())
        OpenFileSource();
    else
        OpenInstalledSources();
    for (SettingsFile* source : {primary.get(), formerUser.get(), machine.get(), formerMachine.get()}) {
        if (source != nullptr)
            sources.push_back(source);
    }
    for (const wxString& file : SourceFiles())
        LogPrintfWide("settings source: %s", file);
    ReadConstantValues();
}

AgentSettings::~AgentSettings() = default;

// The one file of portable and --config mode, then the machine-wide file: what an
// administrator set for the machine (the certificate policy, the default browser) applies there
// too, unless the file itself holds the value.
void AgentSettings::OpenFileSource()
{
    primary = SettingsFile::Open(AgentPaths::Get().ConfigLocation(), SettingsFile::Access::ReadWrite);
    machine = OpenIfPresent(MachineConfigFileFor(kVendorName, kProductName), SettingsFile::Access::ReadOnly);
}

// The machine-wide file under the current name stands for the registry's combined view of
// both hives: its per-user half is `primary` itself, read live just before it, so a value
// deleted from the user's file does not linger in a second copy of that file.
void AgentSettings::OpenInstalledSources()
{
    primary = SettingsFile::Open(UserConfigFileFor(kVendorName, kProductName), SettingsFile::Access::ReadWrite);
    primary->SetPath(kAgentGroup);
    formerUser = OpenIfPresent(UserConfigFileFor(kFormerVendorName, kFormerProductName), SettingsFile::Access::ReadWrite);
    machine = SettingsFile::Open(MachineConfigFileFor(kVendorName, kProductName), SettingsFile::Access::ReadOnly);
    machine->SetPath(kAgentGroup);
    formerMachine =
        OpenIfPresent(MachineConfigFileFor(kFormerVendorName, kFormerProductName), SettingsFile::Access::ReadOnly);
}

void AgentSettings::ReadConstantValues()
{
    defaultOptions = ReadText(Setting::kDefaultOptions);
    AgentPaths& paths = AgentPaths::Get();
    if (paths.SharedDir().empty()) {
        const wxString dir = ReadText(Setting::kSharedEngineDirectory);
        if (!dir.empty())
            paths.SetSharedDir(dir);
    }
    if (paths.CacheDir().empty()) {
        const wxString dir = ReadText(Setting::kSharedCacheDirectory);
        if (!dir.empty())
            paths.SetCacheDir(dir);
    }
    const long ttl = ReadNumber(Setting::kCacheFileTtl);
    if (ttl >= std::numeric_limits<int32_t>::min() && ttl <= std::numeric_limits<int32_t>::max())
        cacheFileTtl = static_cast<int32_t>(ttl);
    else
        LogPrintf("%s %ld is out of range: using %ld", Setting::kCacheFileTtl.name, ttl,
                  Setting::kCacheFileTtl.defaultValue);
    // An administrator's limit: a user's own file cannot lift it.
    for (SettingsFile* source : {machine.get(), formerMachine.get()}) {
        long days = 0;
        if (source != nullptr && source->Read(Setting::kMaxOfflineDays.name, &days)) {
            maxOfflineDays = days;
            break;
        }
    }
    // Present and empty turns the external browser off; absent leaves it on.
    defaultBrowserEnabled = !(ReadString(Setting::kDefaultBrowser.name, defaultBrowser) && defaultBrowser.empty());
}

SettingsFile* AgentSettings::SourceWith(const wxString& key) const
{
    for (SettingsFile* source : sources) {
        if (source->HasEntry(key) || source->HasGroup(key))
            return source;
    }
    return nullptr;
}

bool AgentSettings::ReadLong(const wxString& key, long& out) const
{
    SettingsFile* source = SourceWith(key);
    return source != nullptr && source->Read(key, &out);
}

bool AgentSettings::ReadString(const wxString& key, wxString& out) const
{
    SettingsFile* source = SourceWith(key);
    return source != nullptr && source->Read(key, &out);
}

bool AgentSettings::ReadBool(const wxString& key, bool& out) const
{
    SettingsFile* source = SourceWith(key);
    return source != nullptr && source->Read(key, &out);
}

bool AgentSettings::ReadString(const wxString& key, wxString& out, const wxString& defaultValue) const
{
    if (ReadString(key, out))
        return true;
    out = defaultValue;
    return false;
}

wxString AgentSettings::ReadText(const TextSetting& setting) const
{
    wxString value;
    ReadString(setting.name, value, setting.defaultValue);
    return value;
}

long AgentSettings::ReadNumber(const NumberSetting& setting) const
{
    long value = 0;
    return ReadLong(setting.name, value) ? value : setting.defaultValue;
}

bool AgentSettings::ReadFlag(const FlagSetting& setting) const
{
    bool value = false;
    return ReadBool(setting.name, value) ? value : setting.defaultValue;
}

bool AgentSettings::HasKey(const wxString& key) const
{
    return SourceWith(key) != nullptr;
}

wxArrayString AgentSettings::ListGroups(const wxString& key) const
{
    wxArrayString names;
    SettingsFile* source = SourceWith(key);
    // An entry has no sub-groups; entering it as a group would create one.
    if (source == nullptr || !source->HasGroup(key))
        return names;
    const wxString previous = source->GetPath();
    source->SetPath(key);
    wxString name;
    long index = 0;
    for (bool more = source->GetFirstGroup(name, index); more; more = source->GetNextGroup(name, index))
        names.Add(name);
    source->SetPath(previous);
    return names;
}

bool AgentSettings::DeleteGroup(const wxString& key)
{
    if ((primary->HasEntry(key) || primary->HasGroup(key)) && primary->DeleteGroup(key))
        return true;
    if (formerUser == nullptr || !(formerUser->HasEntry(key) || formerUser->HasGroup(key)))
        return false;
    // The former file is never flushed with the current one, so the deletion is written now.
    return formerUser->DeleteGroup(key) && formerUser->Flush();
}

bool AgentSettings::Flush(bool currentOnly)
{
    return primary->Flush(currentOnly);
}

std::vector<wxString> AgentSettings::SourceFiles() const
{
    std::vector<wxString> files;
    for (const SettingsFile* source : sources)
        files.push_back(source->FilePath());
    return files;
}

