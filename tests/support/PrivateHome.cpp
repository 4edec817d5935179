// SPDX-License-Identifier: MIT
#include "support/PrivateHome.h"

#include <filesystem>

void MakePrivateHome(const TempDir& root)
{
    // config/Halvorn is created below config, the directory that XDG_CONFIG_HOME names, so that
    // subdirectory exists before the agent starts.
    for (const char* dir : {"home", "tmp", "data", "config/Halvorn", "etc-xdg", "run"})
        std::filesystem::create_directories(root / dir);
}

std::map<std::string, std::string> PrivateHomeEnvironment(const TempDir& root)
{
    // "\x01" makes RunProgram and BackgroundProcess remove the variable. This way, LC_ALL and
    // LANGUAGE inherited from the test's own environment cannot override LANG.
    return {{"HOME", root / "home"},
            {"TMPDIR", root / "tmp"},
            {"XDG_DATA_HOME", root / "data"},
            {"XDG_CONFIG_HOME", root / "config"},
            {"XDG_CONFIG_DIRS", root / "etc-xdg"},
            {"XDG_RUNTIME_DIR", root / "run"},
            {"LANG", "C.UTF-8"},
            {"LC_ALL", "\x01"},
            {"LANGUAGE", "\x01"}};
}
