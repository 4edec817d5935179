// SPDX-License-Identifier: MIT
// One settings file of the agent in the framework's INI-like format. The whole file is read
// into memory once; whatever cannot be used (garbage lines, bytes that are not text, a file
// that cannot be read at all) is skipped and logged, so the agent starts with defaults instead
// of failing. Changes are written back whole through a temporary file and a rename, so a write
// either replaces the file completely or leaves it as it was.
//
// A file that exists but could not be read whole is never written: writing it would replace
// entries the agent never saw.
#pragma once

#include <wx/fileconf.h>

#include <memory>

class SettingsFile : public wxFileConfig {
public:
    enum class Access { ReadWrite, ReadOnly };

    // A file larger than this is not a settings file the agent wrote; it is left alone.
    static constexpr size_t kMaxFileBytes = 1024 * 1024;

    // Reads `filePath`; a missing file gives an empty source that a write creates.
    static std::unique_ptr<SettingsFile> Open(const wxString& filePath, Access access);
    ~SettingsFile() override;

    const wxString& FilePath() const { return path; }
    // Whether changes may be written: read-write access and the file was absent or read whole.
    bool IsWritable() const { return writable; }

    // Writes pending changes; true when there were none or they are on disk.
    bool Flush(bool currentOnly = false) override;

    bool RenameEntry(const wxString& oldName, const wxString& newName) override;
    bool RenameGroup(const wxString& oldName, const wxString& newName) override;
    bool DeleteEntry(const wxString& key, bool deleteGroupIfEmpty = true) override;
    bool DeleteGroup(const wxString& key) override;
    bool DeleteAll() override;

protected:
    bool DoWriteString(const wxString& key, const wxString& value) override;
    bool DoWriteLong(const wxString& key, long value) override;
    bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& value) override;

private:
    SettingsFile(const wxString& filePath, bool canWrite, wxInputStream& text);

    // Checks that a change may be made; logs the first refusal.
    bool MayChange();
    // Runs one change of the framework's with its reports going to the log, and notes it.
    template <typename Operation>
    bool Change(Operation operation);
    bool WriteFile();

    wxString path;
    bool writable = false;
    bool changed = false;
    bool refusalLogged = false;
};
