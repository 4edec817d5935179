// SPDX-License-Identifier: MIT
#include "support/LogCapture.h"

#include "base/Log.h"

#include <algorithm>
#include <sstream>

// path_ is built from dir_, which is declared first and so already exists; all logging goes to
// this file while the object lives.
LogCapture::LogCapture() : path_(dir_ / "test.log")
{
    OpenLogFile(path_);
}

// Closes the file and turns logging off, so nothing is logged to the captured file after the
// object is gone.
LogCapture::~LogCapture()
{
    CloseLogFile();
    EnableLogging(false);
}

std::vector<std::string> LogMessages(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        // Only the text after the first ": " is kept, so "12:00:01: started" gives "started"; a
        // line with no ": " is kept whole.
        const size_t colon = line.find(": ");
        lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
    }
    return lines;
}

std::vector<std::string> LogCapture::Lines() const
{
    return LogMessages(path_);
}

// Matches a whole message exactly, not a part of one.
bool LogCapture::Contains(const std::string& message) const
{
    const auto lines = Lines();
    return std::find(lines.begin(), lines.end(), message) != lines.end();
}

std::string LogCapture::Text() const
{
    return ReadFile(path_);
}
