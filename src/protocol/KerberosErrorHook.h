// SPDX-License-Identifier: MIT
// Sends the messages Kerberos libraries report through com_err to the agent's log.
#pragma once

#include <cstdarg>

// Installs the hook on the first call; later calls do nothing.
void InstallKerberosErrorHook();

// The hook itself: "<library>: <text of code> " and the formatted message, within one
// 1024-byte line; nothing is logged when the first part cannot be formatted.
void LogKerberosError(const char* library, long code, const char* format, va_list args);
