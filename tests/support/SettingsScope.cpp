// SPDX-License-Identifier: MIT
#include "support/SettingsScope.h"

#include "settings/AgentPaths.h"
#include "settings/AgentSettings.h"

#include <cstdlib>
#include <filesystem>

SettingsScope::SettingsScope()
{
    // The constructor body runs after dir and env are built, so the XDG variables already point
    // into dir when the settings are created.
    std::filesystem::create_directories(dir / "program");
    AgentPaths::Get().ResetForTests(dir / "program");
    AgentSettings::Create();
}

SettingsScope::~SettingsScope()
{
    // Teardown runs in the reverse order of the constructor. After this body, env restores the
    // variables and then dir goes.
    AgentSettings::Destroy();
    AgentPaths::Get().ResetForTests();
}

bool SecretLeaked(const std::string& secret, const std::string& logText, const TempDir& dir)
{
    if (logText.find(secret) != std::string::npos)
        return true;
    // Every regular file below dir is read whole; the first match ends the search.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
        if (entry.is_regular_file() && ReadFile(entry.path().string()).find(secret) != std::string::npos)
            return true;
    }
    return false;
}
