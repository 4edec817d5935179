// SPDX-License-Identifier: MIT
#include "settings/SettingsFile.h"

#include "base/FileUtils.h"
#include "base/FrameworkErrorScope.h"
#include "base/Log.h"

#include <wx/convauto.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/thread.h>
#include <wx/wfstream.h>

#include <string>

namespace {

// The framework reports problems of a settings file through its log and, for some malformed
// lines, through failed assertions that would otherwise stop the agent with a dialog. While
// one of these is alive, both go to the agent log with the file's name in front.
class FrameworkReportsToLog final : public wxLog {
public:
    // Members start in declaration order, matching this list; each previous target, logging state
    // and assert handler is saved so the destructor can restore it, and logging is switched on so
    // reports are not lost.
    explicit FrameworkReportsToLog(const wxString& filePath)
        : path(filePath), previousTarget(SetTarget(this)),
          previouslyEnabled(wxLog::EnableLogging(true)), previousAssertHandler(wxSetAssertHandler(OnAssert))
    {
        // The thread_local pointer lets the static OnAssert reach this object's file path on the
        // same thread.
        active = this;
    }
    ~FrameworkReportsToLog() override
    {
        // Restores in the reverse order of setup.
        active = nullptr;
        wxSetAssertHandler(previousAssertHandler);
        wxLog::EnableLogging(previouslyEnabled);
        SetTarget(previousTarget);
    }
    FrameworkReportsToLog(const FrameworkReportsToLog&) = delete;
    FrameworkReportsToLog& operator=(const FrameworkReportsToLog&) = delete;

protected:
    // The level and record details are ignored: every message goes to the agent log with the path
    // in front.
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override
    {
        LogPrintfWide("settings file %s: %s", path, message);
    }

private:
    // The framework keeps a separate target for each thread but the main one.
    static wxLog* SetTarget(wxLog* target)
    {
        return wxThread::IsMain() ? wxLog::SetActiveTarget(target) : wxLog::SetThreadActiveTarget(target);
    }

    // Returning from the handler lets the framework carry on past the failed assertion instead of
    // showing a dialog.
    static void OnAssert(const wxString&, int, const wxString&, const wxString& condition, const wxString& message)
    {
        if (active != nullptr)
            LogPrintfWide("settings file %s: skipped a malformed line (%s)", active->path,
                          message.empty() ? condition : message);
    }

    static inline thread_local FrameworkReportsToLog* active = nullptr;
    wxString path;
    wxLog* previousTarget;
    bool previouslyEnabled;
    wxAssertHandler_t previousAssertHandler;
};

struct FileText {
    std::string utf8;
    bool complete = true;  // false: the file exists but its content was not taken in whole
};

// Reads 16 KiB chunks until a short read; a file of exactly 1 MiB ends with a zero-byte read and
// is accepted, while 1 MiB plus one byte stops with size kMaxFileBytes + 1, which LoadFileText
// rejects.
bool ReadBytes(const wxString& path, std::string& bytes)
{
    FrameworkErrorScope quiet;
    wxFFile file;
    if (!file.Open(path, "rb"))
        return false;
    char chunk[16384];
    while (bytes.size() <= SettingsFile::kMaxFileBytes) {
        const size_t got = file.Read(chunk, sizeof chunk);
        bytes.append(chunk, got);
        if (got < sizeof chunk)
            return !file.Error();
    }
    // Reached only past the size cap; the size check in LoadFileText turns it into an incomplete
    // read.
    return true;
}

// Text with a byte-order mark is decoded as it says; otherwise UTF-8, and bytes that are not
// UTF-8 as ISO-8859-1, which maps every byte to a character and so loses nothing.
bool Decode(const wxString& path, const std::string& bytes, wxString& text)
{
    if (wxConvAuto::DetectBOM(bytes.data(), bytes.size()) != wxBOM_None) {
        wxConvAuto conv;
        text = wxString(bytes.data(), conv, bytes.size());
        // Empty text from non-empty bytes means the decoding failed, which marks the file
        // incomplete and so never written.
        if (text.empty() && !bytes.empty()) {
            LogPrintfWide("settings file %s: cannot be decoded; using defaults and not writing it", path);
            return false;
        }
        return true;
    }
    // FromUTF8 gives an empty string for invalid input, which selects the fallback; this path
    // never fails.
    text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty()) {
        LogPrintfWide("settings file %s: not valid UTF-8, read as ISO-8859-1", path);
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    }
    return true;
}

// The framework's parser stops at a zero character and would drop every line after it.
void DropZeroCharacters(const wxString& path, wxString& text)
{
    // Replace answers the number of characters removed, used only for the log line.
    const size_t zeros = text.Replace(wxString(wxUniChar(0)), wxString());
    if (zeros > 0)
        LogPrintfWide("settings file %s: skipped %zu zero characters", path, zeros);
}

FileText LoadFileText(const wxString& path)
{
    FileText loaded;
    // A missing file keeps complete true, so it stays writable and the first write creates it.
    if (!wxFileName::FileExists(path))
        return loaded;
    std::string bytes;
    if (!ReadBytes(path, bytes)) {
        LogPrintfWide("settings file %s: cannot be read; using defaults and not writing it", path);
        loaded.complete = false;
        return loaded;
    }
    if (bytes.size() > SettingsFile::kMaxFileBytes) {
        LogPrintfWide("settings file %s: larger than %zu bytes; using defaults and not writing it", path,
                      SettingsFile::kMaxFileBytes);
        loaded.complete = false;
        return loaded;
    }
    wxString text;
    if (!Decode(path, bytes, text)) {
        loaded.complete = false;
        return loaded;
    }
    DropZeroCharacters(path, text);
    // Re-encoded as UTF-8 because the constructor always parses with wxConvUTF8; a file read
    // through its byte-order mark or as ISO-8859-1 is saved as UTF-8 at its next write.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    loaded.utf8.assign(utf8.data(), utf8.length());
    return loaded;
}

}  // namespace

std::unique_ptr<SettingsFile> SettingsFile::Open(const wxString& filePath, Access access)
{
    const FileText loaded = LoadFileText(filePath);
    const bool canWrite = access == Access::ReadWrite && loaded.complete;
    // The framework parses in the wxFileConfig constructor, so the reports must be redirected
    // before construction begins.
    FrameworkReportsToLog reports(filePath);
    // The stream reads loaded's buffer, which stays alive until the constructor has parsed it.
    wxMemoryInputStream text(loaded.utf8.data(), loaded.utf8.size());
    return std::unique_ptr<SettingsFile>(new SettingsFile(filePath, canWrite, text));
}

SettingsFile::SettingsFile(const wxString& filePath, bool canWrite, wxInputStream& text)
    : wxFileConfig(text, wxConvUTF8), path(filePath), writable(canWrite)
{
    // Saving is ours: the framework knows no file name for a source read from memory.
    DisableAutoSave();
}

SettingsFile::~SettingsFile()
{
    // A failed write here is only logged by WriteFile.
    if (changed)
        Flush();
}

bool SettingsFile::MayChange()
{
    if (writable)
        return true;
    // refusalLogged limits the log to the first refusal for each file.
    if (!refusalLogged)
        LogPrintfWide("settings file %s: not changed, it is read-only here", path);
    refusalLogged = true;
    return false;
}

// currentOnly is ignored: the whole file is always written.
bool SettingsFile::Flush(bool)
{
    if (!changed)
        return true;
    // In a file that may not change, pending changes stay in memory and every Flush returns false.
    if (!MayChange())
        return false;
    if (!WriteFile())
        return false;
    // Cleared only after a successful write, so a failed write is tried again at the next Flush or
    // in the destructor.
    changed = false;
    return true;
}

bool SettingsFile::WriteFile()
{
    FrameworkReportsToLog reports(path);
    bool written = false;
    {
        FrameworkErrorScope quiet;
        if (EnsureParentDir(path)) {
            // wxTempFileOutputStream writes to a temporary file that Commit renames over path; if
            // any step fails the temporary file is discarded and the old file stays.
            wxTempFileOutputStream out(path);
            written = out.IsOk() && Save(out, wxConvUTF8) && out.Commit();
        }
    }
    if (!written)
        LogPrintfWide("settings file %s: cannot be written", path);
    return written;
}

template <typename Operation>
bool SettingsFile::Change(Operation operation)
{
    FrameworkReportsToLog reports(path);
    // The operation runs only when MayChange allows it; |= keeps earlier pending changes when this
    // one fails or is refused.
    const bool done = MayChange() && operation();
    changed |= done;
    return done;
}

bool SettingsFile::RenameEntry(const wxString& oldName, const wxString& newName)
{
    return Change([&] { return wxFileConfig::RenameEntry(oldName, newName); });
}

bool SettingsFile::RenameGroup(const wxString& oldName, const wxString& newName)
{
    return Change([&] { return wxFileConfig::RenameGroup(oldName, newName); });
}

bool SettingsFile::DeleteEntry(const wxString& key, bool deleteGroupIfEmpty)
{
    return Change([&] { return wxFileConfig::DeleteEntry(key, deleteGroupIfEmpty); });
}

bool SettingsFile::DeleteGroup(const wxString& key)
{
    return Change([&] { return wxFileConfig::DeleteGroup(key); });
}

bool SettingsFile::DeleteAll()
{
    return Change([&] { return wxFileConfig::DeleteAll(); });
}

bool SettingsFile::DoWriteString(const wxString& key, const wxString& value)
{
    // The framework's Write calls go through the DoWrite methods, so writes made through
    // AgentSettings::Writable also pass through Change.
    return Change([&] { return wxFileConfig::DoWriteString(key, value); });
}

bool SettingsFile::DoWriteLong(const wxString& key, long value)
{
    return Change([&] { return wxFileConfig::DoWriteLong(key, value); });
}

bool SettingsFile::DoWriteBinary(const wxString& key, const wxMemoryBuffer& value)
{
    return Change([&] { return wxFileConfig::DoWriteBinary(key, value); });
}
