// SPDX-License-Identifier: MIT
#include "config/ConfigBackup.h"

#include "base/FrameworkErrorScope.h"
#include "base/Log.h"
#include "base/PrivateFiles.h"
#include "config/AgentConfiguration.h"
#include "config/CacheStateFile.h"
#include "config/DirectoryKinds.h"

#include <wx/filename.h>

namespace {

constexpr char kBackupFile[] = "config.json";
constexpr char kPartialSuffix[] = ".part";

// The bytes go to a file beside config.json that replaces it only once complete, so a failed
// write never destroys the previous backup.
// The backup is the user's alone (0600): it holds what the server gave this user.
bool WriteWholeFile(const wxString& path, const wxMemoryBuffer& bytes)
{
    const wxString partial = path + kPartialSuffix;
    if (!WritePrivateFile(partial, bytes.GetData(), bytes.GetDataLen()) || !wxRenameFile(partial, path, true)) {
        wxRemoveFile(partial);
        return false;
    }
    return true;
}

}  // namespace

wxString BackupPath()
{
    const wxString path = ExpectedBackupPath();
    return wxFileName::FileExists(path) ? path : wxString();
}

wxString ExpectedBackupPath()
{
    return ResolveDirectory(DirectoryKind::kData, kBackupFile, true);
}

bool IsBackupPath(const wxString& path)
{
    return wxFileName(path).SameAs(wxFileName(ResolveDirectory(DirectoryKind::kData, kBackupFile, false)));
}

bool WriteBackup(AgentConfiguration& configuration, CacheStateStore& cacheStore)
{
    FrameworkErrorScope quiet;
    (void)cacheStore.Write(configuration);
    bool written = false;
    if (configuration.document.GetDataLen() != 0) {
        const wxString path = ResolveDirectory(DirectoryKind::kData, kBackupFile, true);
        written = WriteWholeFile(path, configuration.document);
        if (!written)
            LogPrintfWide("Failed to write %s", path);
    }
    configuration.document = wxMemoryBuffer();
    return written;
}
