// SPDX-License-Identifier: MIT
// The settings store over a temporary configuration tree for one test, and the search for a
// secret in everything the test left behind.
#pragma once

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <string>
#include <utility>
#include <vector>

class SettingsScope {
public:
    SettingsScope();
    ~SettingsScope();
    // The directory every file of the test goes under.
    const TempDir& Dir() const { return dir; }

private:
    TempDir dir;
    ScopedEnvironment env{{"XDG_CONFIG_HOME", dir / "config"}, {"XDG_CONFIG_DIRS", dir / "etc-xdg"}};
};

// True when `secret` appears in the log text or in a file under `dir`.
bool SecretLeaked(const std::string& secret, const std::string& logText, const TempDir& dir);
