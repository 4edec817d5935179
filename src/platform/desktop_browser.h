// SPDX-License-Identifier: MIT
// The desktop's default web browser and how a command line is split and started without a
// shell.
#pragma once

#include <wx/string.h>

#include <vector>

// The desktop file id `xdg-settings get default-web-browser` names ("firefox-esr.desktop"), or
// empty when the tool is missing, fails or names nothing.
wxString DefaultWebBrowserId();

// The Exec line of the desktop file with that id, looked up in the XDG data directories, or
// empty when there is none.
wxString DesktopEntryCommand(const wxString& desktopId);

// Splits `command` into arguments with the shell's quoting rules (quotes, backslashes), without
// expanding anything. False, with the reason, on unbalanced quotes or an empty command.
bool SplitCommandLine(const wxString& command, std::vector<wxString>& arguments, wxString& error);

// Starts the program `arguments[0]` (searched in PATH) with those arguments, detached: the
// agent neither waits for it nor leaves a zombie. The process ID, or 0 with the reason.
long StartDetachedProgram(const std::vector<wxString>& arguments, wxString& error);
