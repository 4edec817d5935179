// SPDX-License-Identifier: MIT
// Saves what a window shows on the test's X server as a PNG in the build directory, for
// people to look at.
#pragma once

#include <string>

class wxWindow;

// Returns the path written, empty when the capture failed.
std::string SaveScreenshot(wxWindow& window, const std::string& name);
