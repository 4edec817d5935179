// SPDX-License-Identifier: MIT
#include "HostOptions.h"

#include <cstdlib>
#include <map>

namespace {

bool ReadNumber(const std::string& text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    // Rejects empty text, trailing characters and negatives: "250" passes, "25ms" and "-1" fail.
    return !text.empty() && *end == '\0' && value >= 0;
}

}  // namespace

bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error)
{
    // Options whose value is stored as text, each mapped to the field it sets.
    const std::map<std::string, std::string*> texts = {
        {"--key", &options.key}, {"--log", &options.logFile}, {"--home", &options.home},
        {"--name", &options.name}};
    // Every argument after the program name is kept, and Start logs the same list.
    for (int i = 1; i < argc; ++i)
        options.arguments.emplace_back(argv[i]);
    std::string role;
    bool keyGiven = false;
    for (size_t i = 0; i < options.arguments.size(); ++i) {
        const std::string& argument = options.arguments[i];
        const bool hasValue = i + 1 < options.arguments.size();
        if (argument == "--window") {
            options.window = true;
        } else if (argument == "--no-ack") {
            options.acknowledge = false;
        } else if (argument == "--exit-after-first") {
            options.exitAfterFirst = true;
        } else if (argument == "--never-accept") {
            options.neverAccept = true;
        } else if (texts.count(argument) != 0 || argument == "--role" || argument == "--ready-after") {
            if (!hasValue) {
                error = argument + " needs a value";
                return false;
            }
            // The pre-increment consumes the value, so it is never read as an argument itself.
            const std::string& value = options.arguments[++i];
            if (argument == "--role") {
                role = value;
            } else if (argument == "--ready-after") {
                if (!ReadNumber(value, options.readyAfterMs)) {
                    error = "--ready-after needs milliseconds, not " + value;
                    return false;
                }
            } else {
                *texts.at(argument) = value;
                // An explicit --key stops TN_ENGINE_ID from replacing it below.
                keyGiven = keyGiven || argument == "--key";
            }
        } else if (argument.rfind("--", 0) == 0) {
            error = "unknown option " + argument;
            return false;
        } else if (i + 1 == options.arguments.size()) {
            options.startUrl = argument;
        } else {
            error = "unexpected argument " + argument;
            return false;
        }
    }
    // A standalone engine's program learns its configuration ID from the agent; without it, it
    // would listen under the browser's name.
    const char* engineId = std::getenv("TN_ENGINE_ID");
    // The key's precedence: --key, then a non-empty TN_ENGINE_ID, then "default".
    if (!keyGiven && engineId != nullptr && *engineId != '\0')
        options.key = engineId;
    const char* engineName = std::getenv("TN_ENGINE_NAME");
    // The name's precedence: --name, then TN_ENGINE_NAME, then the key; an empty TN_ENGINE_NAME
    // also falls through to the key.
    if (options.name.empty() && engineName != nullptr)
        options.name = engineName;
    if (options.name.empty())
        options.name = options.key;
    return true;
}
