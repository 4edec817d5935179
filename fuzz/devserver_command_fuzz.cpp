// SPDX-License-Identifier: MIT
// The development server's reading of client command lines and output data: never reads
// outside its input, and every argument it returns is made of bytes of the input.
#include "CommandParser.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    devserver::ParsedCommand command;
    std::string error;
    if (devserver::ParseCommandLine(text, command, error)) {
        size_t total = command.verb.size() + command.tail.size();
        for (const std::string& arg : command.args)
            total += arg.size();
        if (total > size)
            __builtin_trap();
    }
    devserver::OutputCredentials credentials;
    if (devserver::ParseOutputCredentials(text, credentials, error) &&
        credentials.method.size() + credentials.first.size() + credentials.second.size() > size)
        __builtin_trap();
    (void)devserver::CommandForLog(text);
    return 0;
}
