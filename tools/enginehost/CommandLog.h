// SPDX-License-Identifier: MIT
// What the host was started with and every command it received, one JSON object per line,
// for tests to read back.
#pragma once

#include <string>
#include <vector>

class CommandLog {
public:
    // Appends to `path`; an empty path logs nothing.
    explicit CommandLog(std::string path) : path_(std::move(path)) {}

    // {"topic": "start", "argv": [...], "env": {...}}
    void Start(const std::vector<std::string>& arguments) const;
    // {"topic": ..., "data": ..., "fields": [... split at 0x1E ...], "env": {...}}
    void Command(const std::string& topic, const std::string& data) const;

private:
    void Append(const std::string& line) const;
    std::string path_;
};

// The payload's fields between record separators, empty ones included.
std::vector<std::string> SplitRecords(const std::string& data);
