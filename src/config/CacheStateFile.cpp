// SPDX-License-Identifier: MIT
#include "config/CacheStateFile.h"

#include <chrono>
#include <mutex>

namespace {

constexpr int64_t kStampLimit = 2147483647;

std::mutex handlersLock;
CacheStateFileHandlers handlers;

CacheStateFileHandlers CurrentHandlers()
{
    const std::lock_guard<std::mutex> hold(handlersLock);
    return handlers;
}

}  // namespace

void SetCacheStateFileHandlers(const CacheStateFileHandlers& replacement)
{
    const std::lock_guard<std::mutex> hold(handlersLock);
    handlers = replacement;
}

void ReadCacheStateFile(KwConfiguration& configuration)
{
    if (const auto read = CurrentHandlers().read)
        read(configuration);
}

bool WriteCacheStateFile(KwConfiguration& configuration)
{
    const auto write = CurrentHandlers().write;
    return write && write(configuration);
}

int64_t CacheTimeStamp(int64_t secondsSinceEpoch)
{
    return secondsSinceEpoch < 0 || secondsSinceEpoch >= kStampLimit ? -1 : secondsSinceEpoch;
}

int64_t CurrentCacheTimeStamp()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return CacheTimeStamp(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}
