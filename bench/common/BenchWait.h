// SPDX-License-Identifier: MIT
// Waiting for another program: the benchmarks poll what it shows (a file, a window, its exit)
// with a deadline, so that a program that never gets there fails the row instead of hanging.
#pragma once

#include <chrono>
#include <functional>

namespace bench {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start);

// Waits until `done` answers true, asking every `poll`; false after `seconds`.
bool WaitUntil(double seconds, const std::function<bool()>& done,
               std::chrono::milliseconds poll = std::chrono::milliseconds(1));

}  // namespace bench
