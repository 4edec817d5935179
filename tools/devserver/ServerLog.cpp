// SPDX-License-Identifier: MIT
#include "ServerLog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace devserver {

namespace {
std::mutex logMutex;
}

// Stamps the line with local HH:MM:SS and truncates the message to 2047 characters. The mutex
// covers only the write, so lines from client threads never interleave, and the flush makes each
// line visible at once.
void LogLine(const char* format, ...)
{
    char stamp[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);

    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(logMutex);
    std::fprintf(stderr, "%s devserver: %s\n", stamp, text);
    std::fflush(stderr);
}

}  // namespace devserver
