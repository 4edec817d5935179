// SPDX-License-Identifier: MIT
// How an engine's native messaging host asks the running agent about a navigation: the browser
// hook's "engine-navigation" request on the agent's socket, as a link clicked on the desktop
// goes there.
#pragma once

#include <wx/string.h>

// The agent's socket: the one the agent gave its programs in TN_AGENT_IPC, otherwise the one it
// listens at for this user.
wxString AgentSocketPath();

// True when the agent takes `url` (opened elsewhere or refused with its own report); false
// when the engine keeps it, and when no agent answers or its socket is in a directory that is
// not the user's alone.
bool AskAgentToTake(const wxString& socketPath, const wxString& engineId, const wxString& url);
