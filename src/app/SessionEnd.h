// SPDX-License-Identifier: MIT
// The end of the desktop session: SIGTERM (a logout, a service manager) and SIGINT end the
// agent like Quit, every dialog still waiting for an answer gets Cancel, and a watchdog makes
// sure the process leaves soon after even when something still holds it.
#pragma once

class wxAppConsole;

// Installs the handlers of SIGTERM and SIGINT, which quit the running agent application. The
// toolkit runs them from the event loop, not in the signal's context.
void InstallSessionEndHandlers(wxAppConsole& application);

// The connection dialog showing modally, if any, answers Cancel (it may hold start-up in its
// own loop). GUI thread only.
void EndModalConnectionDialog();
