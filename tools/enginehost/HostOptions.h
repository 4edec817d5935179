// SPDX-License-Identifier: MIT
// The engine host's command line.
#pragma once

#include <string>
#include <vector>

struct HostOptions {
    std::string key = "default";   // the instance key: "default" for the browser, else a configuration ID
    std::string logFile;           // JSON lines of what arrived; none without it
    bool window = false;           // a browser window per opened URL (needs a display)
    std::string home;              // what "OpenBrowser" shows
    std::string name;              // the engine name in window titles (else TN_ENGINE_NAME, else the key)
    long readyAfterMs = 0;         // "Ping" answers no until this long after the start
    bool acknowledge = true;       // answer "OpenBrowser" with "OpenBrowserACK"
    bool exitAfterFirst = false;   // end after answering the first command
    bool neverAccept = false;      // listen, but leave every connection waiting
    std::string startUrl;          // a URL as last argument: opened at once
    std::vector<std::string> arguments;
};

// False with `error` set for an unknown option or a missing value.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);
