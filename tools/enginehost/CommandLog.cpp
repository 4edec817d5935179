// SPDX-License-Identifier: MIT
#include "CommandLog.h"

#include <nlohmann/json.hpp>

#include <fstream>

// The process environment, scanned whole by AgentVariables on every record.
extern char** environ;

namespace {

using Json = nlohmann::ordered_json;

// The variables the agent hands its programs.
Json AgentVariables()
{
    Json variables = Json::object();
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = text.substr(0, equals);
        // rfind(prefix, 0) == 0 tests for a prefix, so "TN_AGENT_IPC=/tmp/a" is logged as
        // "TN_AGENT_IPC": "/tmp/a" while PATH is left out; the ordered JSON keeps the
        // environment's order.
        if (name.rfind("TN_", 0) == 0 || name.rfind("CV_", 0) == 0 || name.rfind("CORVANE_", 0) == 0)
            variables[name] = text.substr(equals + 1);
    }
    return variables;
}

std::string Dump(const Json& value)
{
    // Bytes that are not UTF-8 are shown replaced rather than ending the host.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::vector<std::string> SplitRecords(const std::string& data)
{
    // Starting with one empty field means n separators always give n + 1 fields: "" gives [""],
    // and "a" 0x1E "b" 0x1E gives ["a", "b", ""].
    std::vector<std::string> fields(1);
    for (const char c : data) {
        if (c == '\x1E')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

void CommandLog::Start(const std::vector<std::string>& arguments) const
{
    Append(Dump(Json{{"topic", "start"}, {"argv", arguments}, {"env", AgentVariables()}}));
}

void CommandLog::Command(const std::string& topic, const std::string& data) const
{
    Append(Dump(Json{{"topic", topic}, {"data", data}, {"fields", SplitRecords(data)}, {"env", AgentVariables()}}));
}

void CommandLog::Append(const std::string& line) const
{
    if (path_.empty())
        return;
    // The file is opened per line and closed on return, so each record is written out before the
    // next command arrives.
    std::ofstream out(path_, std::ios::app);
    out << line << '\n';
}
