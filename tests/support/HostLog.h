// SPDX-License-Identifier: MIT
// The command log of the reference engine host: one JSON object a line, each command it was
// given with its topic.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Every whole line of the log at `path`; none when there is no log yet.
std::vector<nlohmann::json> HostLog(const std::string& path);

// The commands of `topic` in the log, in their order.
std::vector<nlohmann::json> HostLogTopic(const std::string& path, const std::string& topic);
