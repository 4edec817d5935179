// SPDX-License-Identifier: MIT
// The window-system class of a top-level window, so that the desktop (and a script) can tell
// it from the program's other windows.
#pragma once

class wxTopLevelWindow;

// Call before the window is first shown.
void SetWindowClassName(wxTopLevelWindow& window, const char* name);
