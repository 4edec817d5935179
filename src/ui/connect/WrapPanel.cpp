// SPDX-License-Identifier: MIT
#include "ui/connect/WrapPanel.h"

bool WrapPanel::Layout()
{
    const bool done = wxPanel::Layout();
    // Runs after the base layout, so the callback sees the final positions.
    if (afterLayout)
        afterLayout();
    return done;
}
