// SPDX-License-Identifier: MIT
#include "config/CacheStateFile.h"

#include <chrono>

namespace {

constexpr int64_t kStampLimit = 2147483647;

}  // namespace

int64_t CacheTimeStamp(int64_t secondsSinceEpoch)
{
    return secondsSinceEpoch < 0 || secondsSinceEpoch >= kStampLimit ? -1 : secondsSinceEpoch;
}

int64_t CurrentCacheTimeStamp()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return CacheTimeStamp(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}
