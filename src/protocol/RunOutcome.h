// SPDX-License-Identifier: MIT
// What a successful run changed on this machine, as the user is told about it.
#pragma once

#include <cstdint>

struct RunOutcome {
    unsigned packagesInstalled = 0;
    uint64_t bytesDownloaded = 0;
};
