// SPDX-License-Identifier: MIT
#include "base/Log.h"

#include "base/FrameworkErrorScope.h"
#include "base/ParentDirectory.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

constexpr char kMaskedAuthPrefix[] = ">> AUTH SIMPLE-PLAIN ";

// The open log file. The pointer is swapped under `fileMutex`; each line is written with one
// stdio call, which the C library keeps whole.
std::mutex fileMutex;
FILE* logFile = nullptr;
wxString logPath;
std::atomic<bool> loggingEnabled{false};

void WriteLine(const wxString& message)
{
    char stamp[64];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    if (strftime(stamp, sizeof stamp, "%X", &local) == 0)
        stamp[0] = '\0';
    // 8-bit text in the C library's current locale, as the language selection set it.
    const wxScopedCharBuffer bytes = message.mb_str(*wxConvCurrent);
    const char* text = bytes.data() ? bytes.data() : "";
    std::lock_guard<std::mutex> lock(fileMutex);
    if (logFile == nullptr)
        return;
    fprintf(logFile, "%s: %s\n", stamp, text);
    fflush(logFile);
}

// Receives the framework's own messages (warnings, failed system calls) and writes them to the
// agent log. A FrameworkErrorScope keeps them from ever reaching this target.
class AgentLogTarget final : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (loggingEnabled)
            WriteLine(msg);
    }
};

}  // namespace

void LogLine(const wxString& text)
{
    wxString line = text;
    if (line.EndsWith("\n"))
        line.RemoveLast();
    if (line.StartsWith(kMaskedAuthPrefix))
        line = wxString(kMaskedAuthPrefix) + "******";
    if (!loggingEnabled)
        return;
    WriteLine(line);
}

void LogPrintf(const char* format, ...)
{
    char buffer[kLogLineBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    LogLine(wxString(buffer, wxConvISO8859_1));
}

void OpenLogFile(const wxString& path)
{
    FILE* file = nullptr;
    {
        FrameworkErrorScope quiet;
        if (EnsureParentDir(path))
            file = fopen(path.fn_str(), "w");
    }
    if (file == nullptr) {
        LogPrintfWide(_("Unable to open log file: %s"), path);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(fileMutex);
        if (logFile != nullptr)
            fclose(logFile);
        logFile = file;
        logPath = path;
    }
    if (dynamic_cast<AgentLogTarget*>(wxLog::GetActiveTarget()) == nullptr)
        delete wxLog::SetActiveTarget(new AgentLogTarget);
    EnableLogging(true);
}

void EnableLogging(bool enable)
{
    loggingEnabled = enable;
    wxLog::EnableLogging(enable);
}

bool IsLoggingEnabled()
{
    return loggingEnabled;
}

void CloseLogFile()
{
    std::lock_guard<std::mutex> lock(fileMutex);
    if (logFile != nullptr)
        fclose(logFile);
    logFile = nullptr;
    logPath.clear();
}

wxString ActiveLogPath()
{
    std::lock_guard<std::mutex> lock(fileMutex);
    return logPath;
}
