// SPDX-License-Identifier: MIT
// A real browser window (WebKitGTK through the framework's web view) per opened URL.
#pragma once

#include <string>

void OpenBrowserWindow(const std::string& engine, const std::string& url);
