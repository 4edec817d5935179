// SPDX-License-Identifier: MIT
#pragma once

// Some program of the test's X server (DISPLAY) owns the notification area of its first screen:
// a tray that has shown its window may take that selection a moment later, and an agent started
// in between finds no notification area.
bool NotificationAreaOwned();
