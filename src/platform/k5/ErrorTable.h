// SPDX-License-Identifier: MIT
// The library's own com_err error table, so that error_message() describes every code the k5_*
// calls return. Besides a few fixed errors it holds the texts of recent GSS-API failures: those
// name the credential cache or the principal, which no fixed table can.
#pragma once

#include <string>

namespace k5 {

enum class FixedError : int {
    kEmptyServiceOrHost = 0,
    kBadArgument,
    kCount
};

long ErrorCode(FixedError error);
// Keeps `text` for error_message() and returns its code. The last kRecentTexts texts stay
// readable; an older code then describes a newer failure, never freed memory.
long RecordError(const std::string& text);

constexpr int kRecentTexts = 32;

}  // namespace k5
