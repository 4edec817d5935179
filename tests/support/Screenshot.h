// SPDX-License-Identifier: MIT
// Saves what a window shows on the test's X server as a PNG in the build directory, for
// people to look at, and checks that the picture shows the window.
#pragma once

#include <gtest/gtest.h>

#include <string>

class wxWindow;

// Captures the window's own drawing (never the screen around it, nor another test's window over
// it) into <build>/<name>.png once the window is drawn, handling this thread's events between
// the tries, for a bounded while. Fails unless the window is on screen, the picture has the
// window's size and it is not blank (a single colour).
testing::AssertionResult SavesPicture(wxWindow& window, const std::string& name);
