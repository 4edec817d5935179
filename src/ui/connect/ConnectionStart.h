// SPDX-License-Identifier: MIT
// The agent's connection dialog as the connection task starts it.
#pragma once

#include "task/TaskWindows.h"
#include "ui/connect/ConnectDialog.h"

#include <memory>

// `loadLanguage` loads the language the user chose into the running agent.
std::unique_ptr<ConnectionStartDialog> CreateConnectionStartDialog(ConnectDialog::LanguageLoader loadLanguage);
