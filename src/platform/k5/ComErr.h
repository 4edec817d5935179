// SPDX-License-Identifier: MIT
// com_err for C++ callers: Debian's header declares its functions without C linkage.
#pragma once

extern "C" {
#include <com_err.h>
}
