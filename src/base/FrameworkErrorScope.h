// SPDX-License-Identifier: MIT
// Silences the framework's own error reports (failed system calls would otherwise be logged or
// shown in a box) for the life of the scope, and restores the previous state afterwards. The
// agent's own log lines are not affected: they do not pass through the framework's log.
#pragma once

#include <wx/log.h>

class FrameworkErrorScope {
public:
    FrameworkErrorScope() = default;
    FrameworkErrorScope(const FrameworkErrorScope&) = delete;
    FrameworkErrorScope& operator=(const FrameworkErrorScope&) = delete;

private:
    // Saves and restores the per-thread enabled state of the framework's log.
    wxLogNull quiet;
};
