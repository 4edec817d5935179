// SPDX-License-Identifier: MIT
#include "protocol/KerberosErrorHook.h"

#include "base/Log.h"

#include "platform/k5/ComErr.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// Bounds one logged line, terminator included.
constexpr size_t kHookLineBytes = 1024;

}  // namespace

void LogKerberosError(const char* library, long code, const char* format, va_list args)
{
    char line[kHookLineBytes];
    // A null library name is printed as an empty string.
    const int prefix = std::snprintf(line, sizeof line, "%s: %s ", library != nullptr ? library : "",
                                     error_message(code));
    if (prefix < 0)
        return;
    // snprintf returns the length it wanted to write. A prefix that did not fit is clamped: a
    // wanted 1500 gives used 1023, leaving one byte, so vsnprintf writes only the terminator.
    const size_t used = std::min(static_cast<size_t>(prefix), sizeof line - 1);
    if (format != nullptr)
        std::vsnprintf(line + used, sizeof line - used, format, args);
    LogPrintf("%s", line);
}

void InstallKerberosErrorHook()
{
    // call_once also covers concurrent first calls: the hook is set exactly once.
    static std::once_flag installed;
    std::call_once(installed, [] { set_com_err_hook(&LogKerberosError); });
}
