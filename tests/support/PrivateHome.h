// SPDX-License-Identifier: MIT
// A home of its own for an agent started by a test: data, settings, temporary and runtime
// directories below one temporary directory, and the environment that points the agent there.
#pragma once

#include "support/TempDir.h"

#include <map>
#include <string>

// Creates home/, tmp/, data/, config/Halvorn/, etc-xdg/ and run/ below `root`.
void MakePrivateHome(const TempDir& root);

// HOME, TMPDIR and the XDG variables pointing below `root`, a plain UTF-8 locale, and no
// language variables that would override it.
std::map<std::string, std::string> PrivateHomeEnvironment(const TempDir& root);
