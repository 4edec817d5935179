// SPDX-License-Identifier: MIT
#include "SettingsScope.h"

#include "settings/AgentPaths.h"
#include "settings/AgentSettings.h"

#include <cstdlib>
#include <filesystem>

SettingsScope::SettingsScope()
{
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
        if (const char* value = getenv(name))
            saved.emplace_back(name, value);
    }
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir / "etc-xdg").c_str(), 1);
    std::filesystem::create_directories(dir / "program");
    AgentPaths::Get().ResetForTests(dir / "program");
    AgentSettings::Create();
}

SettingsScope::~SettingsScope()
{
    AgentSettings::Destroy();
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_DIRS");
    for (const auto& [name, value] : saved)
        setenv(name.c_str(), value.c_str(), 1);
    AgentPaths::Get().ResetForTests();
}

bool SecretLeaked(const std::string& secret, const std::string& logText, const TempDir& dir)
{
    if (logText.find(secret) != std::string::npos)
        return true;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
        if (entry.is_regular_file() && ReadFile(entry.path().string()).find(secret) != std::string::npos)
            return true;
    }
    return false;
}
