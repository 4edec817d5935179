// SPDX-License-Identifier: MIT
// Where the agent and its programs listen. Every service name is a socket file in the user's
// private runtime directory; the name of the agent's own also names its single-instance lock.
#pragma once

#include <wx/string.h>

// ".Corvane-<login>": the single-instance lock, and with kSocketSuffix the agent's socket.
wxString AgentInstanceName(const wxString& login);
inline constexpr char kSocketSuffix[] = ".sock";

// "Tarnel-<login>-<key>": where a browser ("default") or a standalone engine (its
// configuration ID) listens.
wxString ProgramServiceName(const wxString& login, const wxString& key);
inline constexpr char kBrowserInstanceKey[] = "default";

// "$XDG_RUNTIME_DIR/corvane", or "<data dir>/run" when the desktop gives no runtime directory
// the sockets can live in: none, a relative one, or one that is missing or another user's (a
// variable left over from another session, after su for instance).
wxString RuntimeDirectoryPath(const wxString& localDataDir);

// The value of XDG_RUNTIME_DIR when it is set but RuntimeDirectoryPath cannot use it; empty
// otherwise.
wxString UnusableRuntimeVariable();

// The login name the service names are made of.
wxString LoginName();

// The variable that tells an engine's program, and whatever it starts, which engine it is.
inline constexpr char kEngineIdVariable[] = "TN_ENGINE_ID";
// Its name as the document gives it, for the titles of the program's windows: set for a
// standalone engine's program and sent in the environment list of "OpenWorkerUrl".
inline constexpr char kEngineNameVariable[] = "TN_ENGINE_NAME";
