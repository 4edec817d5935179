// SPDX-License-Identifier: MIT
// Every value name of the agent's settings store, relative to its group "Agent" (or to the top
// of the portable configuration file), with the default its readers apply when it is absent or
// of another type. Other installed versions read and write these names: never rename them.
#pragma once

struct TextSetting {
    const char* name;
    const char* defaultValue;
};

struct NumberSetting {
    const char* name;
    long defaultValue;
};

struct FlagSetting {
    const char* name;
    bool defaultValue;
};

namespace Setting {

// Read once when the store is created.
inline constexpr TextSetting kDefaultOptions{"DefaultOptions", ""};
inline constexpr TextSetting kSharedEngineDirectory{"SharedEngineDirectory", ""};
inline constexpr TextSetting kSharedCacheDirectory{"SharedCacheDirectory", ""};
inline constexpr NumberSetting kCacheFileTtl{"CacheFileTTL", 90};  // days
inline constexpr TextSetting kDefaultBrowser{"DefaultBrowser", ""};
// The oldest saved configuration an offline start may use, in days; 0 is no limit. Only the
// machine-wide files set it.
inline constexpr NumberSetting kMaxOfflineDays{"MaxOfflineDays", 0};

// The stored language number of Languages.h; 0 is the system's language.
inline constexpr NumberSetting kLanguageId{"LanguageId", 0};

// A desktop notification tells the outcome of a connection run or an offline start.
inline constexpr FlagSetting kShowNotifications{"ShowNotifications", true};

// Connection profiles: the root record sits at the top, named ones in sub-groups of "Profiles".
inline constexpr TextSetting kCurrentProfile{"CurrentProfile", ""};
inline constexpr char kProfilesGroup[] = "Profiles";
inline constexpr TextSetting kProfileName{"ProfileName", ""};
inline constexpr TextSetting kProfileAuth{"Auth", "password"};
inline constexpr TextSetting kProfileUsername{"Username", ""};
inline constexpr TextSetting kProfileKrb5Service{"Krb5Service", ""};
inline constexpr TextSetting kProfileServer{"Server", ""};
inline constexpr TextSetting kProfileProxy{"Proxy", "Auto"};

// Server certificate trust: the accepted fingerprints of a server are stored under this prefix
// followed by the server name as entered.
inline constexpr char kServerFingerprintPrefix[] = "ServerFingerprint/";
inline constexpr FlagSetting kNoUntrustedCertificate{"NoUntrustedCertificate", false};
inline constexpr NumberSetting kDontUseWindowsCertificateStore{"DontUseWindowsCertificateStore", 0};

}  // namespace Setting
