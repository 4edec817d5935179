// SPDX-License-Identifier: MIT
// The host's browser windows by number, as the engine host names them.
#pragma once

#include "BrowserWindow.h"

#include <map>
#include <string>

class HostWindows {
public:
    explicit HostWindows(WindowEvents events);

    void Open(int number, const std::string& name, const std::string& url);
    void Navigate(int number, const std::string& url);
    void ShowError(int number, const std::string& message);
    void CloseIfBlank(int number);

private:
    BrowserWindow* Find(int number) const;

    WindowEvents events_;
    std::map<int, BrowserWindow*> windows_;
};
