// SPDX-License-Identifier: MIT
// The agent's connection dialog as the connection task starts it.
#pragma once

#include "task/TaskHost.h"

#include <memory>

std::unique_ptr<ConnectionStartDialog> CreateConnectionStartDialog();
