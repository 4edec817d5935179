// SPDX-License-Identifier: MIT
// Saves what a window shows on the test's X server as a PNG in the build directory, for
// people to look at, and checks that the picture shows the window.
#pragma once

#include <gtest/gtest.h>

#include <string>

class wxWindow;

// Captures the window's own X window (never the screen around it, where another test's window
// could be) into <build>/<name>.png. Fails unless the window is on screen, the picture has the
// window's size and it is not blank (a single colour).
testing::AssertionResult SavesPicture(wxWindow& window, const std::string& name);
