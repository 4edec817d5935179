// SPDX-License-Identifier: MIT
#include "base/Log.h"

#include "base/FrameworkErrorScope.h"
#include "base/PrivateFiles.h"

#include <wx/filename.h>

#include <wx/intl.h>
#include <wx/log.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr char kMaskedAuthPrefix[] = ">> AUTH SIMPLE-PLAIN ";
constexpr char kKerberosAuthPrefix[] = ">> AUTH KRB5 ";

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
    // UTF-8 whatever the language: the log is read with the system's ordinary tools.
    const wxScopedCharBuffer bytes = message.utf8_str();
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
    else if (line.StartsWith(kKerberosAuthPrefix))
        line = line.BeforeLast(' ') + " ******";  // the ticket is the last word
    if (!loggingEnabled)
        return;
    WriteLine(line);
}

namespace {

// The bytes of a formatted line: UTF-8, as the agent passes its texts (a sequence the line's
// length limit cut in two is dropped); anything else byte by byte, so that nothing is lost.
wxString LineFromBytes(const char* bytes)
{
    size_t length = strlen(bytes);
    for (int cut = 0; cut < 4 && length > 0; ++cut) {
        const wxString text = wxString::FromUTF8(bytes, length);
        if (!text.empty())
            return text;
        if ((static_cast<unsigned char>(bytes[length - 1]) & 0x80) == 0)
            break;
        --length;
    }
    return wxString(bytes, wxConvISO8859_1);
}

}  // namespace

void LogPrintf(const char* format, ...)
{
    char buffer[kLogLineBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    LogLine(LineFromBytes(buffer));
}

namespace {

// The log file emptied for writing, readable by its owner only. A symbolic link is not followed
// and a file that belongs to someone else is not used (the debug log lives in a shared
// temporary directory): another user could read it, or have planted it to make us write
// elsewhere. Null, with the reason on standard error, when the file cannot be used.
// The open never waits: a named pipe planted at the path would otherwise hold start-up until
// somebody reads it (without a reader the open fails with ENXIO, with one the pipe is refused
// below as no regular file).
FILE* OpenPrivately(const wxString& path)
{
    const wxScopedCharBuffer name = path.fn_str();
    const int fd = open(name.data(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == ENXIO)
            fprintf(stderr, "corvane-agent: not using the log file %s: it is no regular file\n", name.data());
        else
            fprintf(stderr, "corvane-agent: cannot open the log file %s: %s\n", name.data(), strerror(error));
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        fprintf(stderr, "corvane-agent: not using the log file %s: it is no regular file\n", name.data());
        close(fd);
        return nullptr;
    }
    if (info.st_uid != geteuid()) {
        fprintf(stderr, "corvane-agent: not using the log file %s: it belongs to another user\n", name.data());
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || fchmod(fd, 0600) != 0 || ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "w");
    if (file == nullptr)
        close(fd);
    return file;
}

// A missing directory of the log is made for its owner alone: the agent log's is the agent's
// data directory.
bool MakeLogDirectory(const wxString& path)
{
    const wxString dir = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
    return dir.empty() || MakePrivateDirectories(dir);
}

}  // namespace

void OpenLogFile(const wxString& path)
{
    FILE* file = nullptr;
    {
        FrameworkErrorScope quiet;
        if (MakeLogDirectory(path))
            file = OpenPrivately(path);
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
