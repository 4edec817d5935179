// SPDX-License-Identifier: MIT
// The agent's diagnostic log: one file at a time, one line per message with the local time in
// front, flushed per line. Callable from any thread; nothing is written until OpenLogFile succeeded.
#pragma once

#include <wx/string.h>

// printf-style, 8-bit format and arguments; output beyond kLogLineBytes - 1 bytes is cut.
void LogPrintf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Writes one message: drops one trailing newline and masks password authentication lines.
void LogLine(const wxString& text);

// The framework's formatting on wide strings.
template <typename... Args>
void LogPrintfWide(const wxFormatString& format, const Args&... args)
{
    LogLine(wxString::Format(format, args...));
}

// Makes `path` the active log (truncated); on failure the previous log stays active.
void OpenLogFile(const wxString& path);

// Logging is off from the first start-up step until a log file is open.
void EnableLogging(bool enable);
bool IsLoggingEnabled();

// Closes the active log file, if any (used at exit and by tests).
void CloseLogFile();

// The path of the active log file, empty when none is open.
wxString ActiveLogPath();

constexpr size_t kLogLineBytes = 4096;
