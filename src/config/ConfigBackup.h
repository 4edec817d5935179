// SPDX-License-Identifier: MIT
// config.json, the document exactly as the server sent it (compressed or not), which lets the
// agent start from the last configuration when the server cannot be reached.
#pragma once

#include "config/CacheStateFile.h"

#include <wx/string.h>

class AgentConfiguration;

// The path of config.json when it exists, otherwise empty (the data directory is created).
wxString BackupPath();
// Where config.json is, or would be once a run has saved it.
wxString ExpectedBackupPath();
// `path` names config.json (nothing is created to find out).
bool IsBackupPath(const wxString& path);

// Writes cache.json, then config.json from the document's bytes; the configuration lets go of
// those bytes in every case. False when config.json was not written.
[[nodiscard]] bool WriteBackup(AgentConfiguration& configuration, CacheStateStore& cacheStore = CacheJsonStore());
