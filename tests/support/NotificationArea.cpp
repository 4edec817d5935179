// SPDX-License-Identifier: MIT
#include "support/NotificationArea.h"

#include <X11/Xlib.h>

#include <string>

// A missing or unreachable X server counts as having no notification area.
bool NotificationAreaOwned()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // The selection name ends in the screen number, so the default screen's tray owns this name
    // with its number appended.
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const Atom atom = XInternAtom(display, selection.c_str(), False);
    const bool owned = XGetSelectionOwner(display, atom) != None;
    XCloseDisplay(display);
    return owned;
}
