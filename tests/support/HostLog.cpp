// SPDX-License-Identifier: MIT
#include "support/HostLog.h"

#include "support/TempDir.h"

#include <sstream>

// Missing file: no lines. Each line is parsed without exceptions; a line that does not parse comes
// back discarded and is skipped.
std::vector<nlohmann::json> HostLog(const std::string& path)
{
    std::vector<nlohmann::json> lines;
    if (!Exists(path))
        return lines;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        // A line still being written is read on the next look.
        nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
        if (!value.is_discarded())
            lines.push_back(std::move(value));
    }
    return lines;
}

// Keeps the objects whose "topic" member equals `topic`, in log order.
std::vector<nlohmann::json> HostLogTopic(const std::string& path, const std::string& topic)
{
    std::vector<nlohmann::json> found;
    for (const auto& line : HostLog(path)) {
        if (line["topic"] == topic)
            found.push_back(line);
    }
    return found;
}
