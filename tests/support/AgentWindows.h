// SPDX-License-Identifier: MIT
// The windows a running agent shows, as xdotool finds them on the test's X server.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class BackgroundProcess;

// The visible dialogs and message boxes of process `pid`: its visible windows without the agent
// window, which the agent shows where the desktop has no notification area, and without the
// popup that stands in for a notification service.
std::vector<std::string> VisibleDialogs(pid_t pid);

// The toolkit's notification popups of process `pid` on screen.
std::vector<std::string> VisibleNotificationPopups(pid_t pid);

// The agent window of process `pid` when it is on screen, else empty text.
std::string VisibleAgentWindow(pid_t pid);

// The visible dialog of process `pid` with the title `title`, else empty text.
std::string TitledDialog(pid_t pid, const std::string& title);

// The dialog of `agent` with the title `title` once it is visible; empty text when the agent
// ended first or none came within `seconds`.
std::string AwaitTitledDialog(BackgroundProcess& agent, const std::string& title, double seconds);
