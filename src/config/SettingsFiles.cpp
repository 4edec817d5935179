// SPDX-License-Identifier: MIT
#include "config/SettingsFiles.h"

#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/PrivateFiles.h"
#include "config/PathNames.h"
#include "config/PathVariables.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <filesystem>
#include <system_error>

namespace {

// True when `fileName` below `directory` stays there once the symbolic links on the way (the
// file's own included) are followed: a link placed in the session directory must not lead a
// write elsewhere.
bool StaysBelow(const wxString& directory, const wxString& fileName)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::weakly_canonical(fs::path(directory.fn_str().data()), error);
    if (error)
        return false;
    const fs::path target = fs::weakly_canonical(base / fs::path(fileName.fn_str().data()), error);
    if (error)
        return false;
    const fs::path relative = target.lexically_relative(base);
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

}  // namespace

bool WriteSettingsFiles(wxString& errorOut, const TextMap& settings, const wxString& sessionDir,
                        const TextMap& settingsBase64, const wxArrayString& substitutionList)
{
    for (const auto& [fileName, text] : settings) {
        wxString content = text;
        if (ArrayContains(substitutionList, fileName))
            SubstituteVariables(content, sessionDir);
        if (!WriteSettingFile(content, errorOut, sessionDir, fileName, false))
            return false;
    }
    for (const auto& [fileName, base64] : settingsBase64) {
        if (!WriteSettingFile(base64, errorOut, sessionDir, fileName, true))
            return false;
    }
    return true;
}

bool WriteSettingFile(const wxString& content, wxString& errorOut, const wxString& directory,
                      const wxString& fileName, bool base64)
{
    const wxString path = directory + wxFILE_SEP_PATH + fileName;
    LogPrintfWide("WriteSettingFile %s\n", path);
    if (!IsPathBelow(fileName) || !StaysBelow(directory, fileName)) {
        LogPrintfWide("WriteSettingFile: refusing a name outside the session directory");
        errorOut = wxString::Format(_("Unable to write settings file %s"), path);
        return false;
    }
    // Settings files may hold tokens and an engine's profile: its owner's alone, like the
    // directories made for them inside the session directory.
    if (!MakePrivateDirectories(wxFileName(path).GetPath())) {
        errorOut = wxString::Format(_("Unable to create directory for settings file %s"), path);
        return false;
    }
    bool written = false;
    if (base64) {
        LogPrintf("WriteSettingFile: base64 file\n");
        written = DumpFileFromBase64Content(path, content, FileAccess::kOwnerOnly);
    } else {
        written = WriteTextFile(path, content, FileAccess::kOwnerOnly);
    }
    if (!written) {
        errorOut = wxString::Format(_("Unable to write settings file %s"), path);
        return false;
    }
    return true;
}
