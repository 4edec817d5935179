// SPDX-License-Identifier: MIT
#include "common/BenchWait.h"

#include <thread>

namespace bench {

double SecondsSince(Clock::time_point start)
{
    // Converts the clock's ticks to fractional seconds; for example, 1500 ms gives 1.5.
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool WaitUntil(double seconds, const std::function<bool()>& done, std::chrono::milliseconds poll)
{
    const auto start = Clock::now();
    // The condition is asked before the deadline, so one that is already true returns true even
    // with zero seconds. The last check can come up to one poll after the deadline.
    while (!done()) {
        if (SecondsSince(start) > seconds)
            return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

}  // namespace bench
