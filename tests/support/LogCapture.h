// SPDX-License-Identifier: MIT
// Sends the agent's log to a temporary file for the life of the object and reads it back.
#pragma once

#include "support/TempDir.h"

#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    // The logged messages, without the time stamp in front.
    std::vector<std::string> Lines() const;
    bool Contains(const std::string& message) const;
    std::string Text() const;
    const std::string& Path() const { return path_; }

private:
    TempDir dir_;
    std::string path_;
};

// Messages of a log file, each without its "<time>: " prefix.
std::vector<std::string> LogMessages(const std::string& path);
