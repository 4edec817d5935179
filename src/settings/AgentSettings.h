// SPDX-License-Identifier: MIT
// The process-wide settings store. Reads walk an ordered list of settings files and take the
// first that has the key (as an entry or a group): its answer is final, even when it is a
// value of another type. Writes go to one file only.
//
// Installed, the files are the per-user and machine-wide files under the current and the
// former product name, read in this order: user current, user former, machine current,
// machine former. The former-name files take part only where they exist. In portable mode, or
// with the `config` option, the one file ConfigLocation names is the only source.
#pragma once

#include "settings/SettingNames.h"
#include "settings/SettingsFile.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

class AgentSettings {
public:
    // Opens the sources AgentPaths calls for and reads the values that stay constant.
    AgentSettings();
    ~AgentSettings();
    AgentSettings(const AgentSettings&) = delete;
    AgentSettings& operator=(const AgentSettings&) = delete;

    static void Create();
    static void Destroy();
    static AgentSettings* Get() { return instance; }

    [[nodiscard]] bool ReadLong(const wxString& key, long& out) const;
    [[nodiscard]] bool ReadString(const wxString& key, wxString& out) const;
    [[nodiscard]] bool ReadBool(const wxString& key, bool& out) const;
    // On failure `out` becomes `defaultValue`; the result tells whether the value was found.
    bool ReadString(const wxString& key, wxString& out, const wxString& defaultValue) const;
    // Through the table of names: the value, or the default when it cannot be read.
    wxString ReadText(const TextSetting& setting) const;
    long ReadNumber(const NumberSetting& setting) const;
    bool ReadFlag(const FlagSetting& setting) const;

    bool HasKey(const wxString& key) const;
    // Sub-group names of `key` in the first source that has it.
    wxArrayString ListGroups(const wxString& key) const;
    // Deletes the group from the user's file under the current name, or else under the former
    // one; machine-wide files are never changed.
    [[nodiscard]] bool DeleteGroup(const wxString& key);
    bool Flush(bool currentOnly = false);
    // The one source writes go to.
    wxConfigBase& Writable() { return *primary; }
    // The files read, in read order.
    std::vector<wxString> SourceFiles() const;

    const wxString& GetDefaultOptions() const { return defaultOptions; }
    const wxString& GetDefaultBrowser() const { return defaultBrowser; }
    bool IsDefaultBrowserEnabled() const { return defaultBrowserEnabled; }
    int32_t GetCacheFileTtl() const { return cacheFileTtl; }
    long GetMaxOfflineDays() const { return maxOfflineDays; }

private:
    void OpenFileSource();
    void OpenInstalledSources();
    void ReadConstantValues();
    // The first source that has `key` as an entry or a group; null when none has it.
    SettingsFile* SourceWith(const wxString& key) const;

    std::unique_ptr<SettingsFile> primary;
    std::unique_ptr<SettingsFile> machine;
    std::unique_ptr<SettingsFile> formerUser;
    std::unique_ptr<SettingsFile> formerMachine;
    std::vector<SettingsFile*> sources;

    wxString defaultOptions;
    wxString defaultBrowser;
    bool defaultBrowserEnabled = true;
    int32_t cacheFileTtl = static_cast<int32_t>(Setting::kCacheFileTtl.defaultValue);
    long maxOfflineDays = Setting::kMaxOfflineDays.defaultValue;

    static AgentSettings* instance;
};
