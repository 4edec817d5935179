// SPDX-License-Identifier: MIT
// The user's own settings, userSettings.ini in the data directory, which the browser writes and
// the agent only reads, and the start page rule built on it.
#pragma once

#include <wx/string.h>

class AgentConfiguration;

// The value at `keyPath` ("group/key"), or `fallback` when the file or the key is missing.
wxString ReadUserSetting(const wxString& keyPath, const wxString& fallback);

// The URL the browser opens: empty when the configuration is not usable, or when nothing was
// requested, no browser runs yet and the user asked for the last session to be restored.
// Otherwise the requested URL or the home page ("about:blank" when there is none), with
// "http://" in front when it has no ":".
wxString StartPage(const AgentConfiguration& configuration, const wxString& requestedUrl);
