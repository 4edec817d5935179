// SPDX-License-Identifier: MIT
#include "base/FileUtils.h"

#include "base/Base64.h"
#include "base/FrameworkErrorScope.h"
#include "base/Log.h"
#include "base/NoReplaceRename.h"
#include "base/PrivateFiles.h"

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/textfile.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

// Detach takes the stream from the wxFFile, so only this fclose closes it, and its result reports
// whether the buffered bytes were flushed.
bool CloseWrittenFile(wxFFile& file)
{
    FILE* stream = file.Detach();
    return stream != nullptr && fclose(stream) == 0;
}

bool DumpFileContent(const wxString& path, const void* bytes, size_t length, bool binary, FileAccess access)
{
    LogPrintfWide("DumpFileContent %s, %d", path, static_cast<int>(length));
    FrameworkErrorScope quiet;
    // Owner-only files go through WritePrivateFile entirely, including the open, write and close.
    if (access == FileAccess::kOwnerOnly)
        return WritePrivateFile(path, bytes, length);
    wxFFile file(path, binary ? "wb" : "w");
    if (!file.IsOpened())
        return false;
    // A zero length skips the write, so the call still creates or truncates an empty file.
    const bool written = length == 0 || file.Write(bytes, length) == length;
    // The close runs before the write result is looked at, so the file is closed even after a
    // failed write.
    return CloseWrittenFile(file) && written;
}

bool WriteTextFile(const wxString& path, const wxString& text, FileAccess access)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // A null buffer from the conversion writes an empty file.
    const char* data = utf8.data() ? utf8.data() : "";
    return DumpFileContent(path, data, strlen(data), false, access);
}

bool DumpFileFromBase64Content(const wxString& path, const wxString& base64Text, FileAccess access)
{
    LogPrintfWide("DumpFileFromBase64Content %s", path);
    // Handled before decoding because a decode of nothing gives Length 0, which is
    // indistinguishable from a failure; an empty text writes an empty file and succeeds.
    if (base64Text.empty()) {
        LogPrintf("DumpFileFromBase64Content: empty file.");
        return WriteTextFile(path, wxString(), access);
    }
    const DecodeBuffer decoded = Base64DecodeToBuffer(base64Text, kBase64Strict);
    LogPrintf("DumpFileFromBase64Content: decoded %d bytes", static_cast<int>(decoded.Length()));
    // Covers both a strict decode error and a decode that produced no bytes; no file is opened in
    // either case.
    if (decoded.Length() == 0)
        return false;
    return DumpFileContent(path, decoded.Data(), decoded.Length(), true, access);
}

bool FileHoldsDigest(const wxString& path, const wxString& digest)
{
    FrameworkErrorScope quiet;
    wxFFile file(path, "rb");
    if (!file.IsOpened())
        return false;
    wxString content;
    // ReadAll with the automatic converter: byte-order mark, else UTF-8, else the local code page.
    if (!file.ReadAll(&content, wxConvAuto()))
        return false;
    // A trailing newline or different letter case makes the comparison fail.
    return content == "SHA1:" + digest;
}

bool EnsureOwnDirectory(const wxString& dir, wxString& error)
{
    FrameworkErrorScope quiet;
    if (PrepareOwnDirectory(dir))
        return true;
    error = wxString::Format(_("Unable to create directory %s"), dir);
    LogLine(error);
    return false;
}

bool ArrayContains(const wxArrayString& list, const wxString& text)
{
    return list.Index(text, true) != wxNOT_FOUND;
}

namespace {

// A directory that cannot be opened counts as not empty, so MoveDirectory leaves it alone.
bool IsEmptyDirectory(const wxString& path)
{
    wxDir dir(path);
    return dir.IsOpened() && !dir.HasFiles() && !dir.HasSubDirs();
}

}  // namespace

bool MoveDirectory(const wxString& from, const wxString& to, wxString& errorOut)
{
    FrameworkErrorScope quiet;
    // A missing source counts as success with nothing moved.
    if (!wxFileName::DirExists(from))
        return true;
    // The result of Rmdir is ignored: if removal fails, the Exists test below sees the target and
    // skips the move.
    if (wxFileName::DirExists(to) && IsEmptyDirectory(to))
        wxFileName::Rmdir(to);
    // An occupied target also returns true; the only sign of the skip is the log line.
    if (wxFileName::Exists(to)) {
        LogPrintfWide("Not moving %s to %s: already exists.", from, to);
        return true;
    }
    LogPrintfWide("Moving %s to %s", from, to);
    // rename() would replace an empty directory that appeared meanwhile.
    if (!RenameWithoutReplacing(AT_FDCWD, from.fn_str(), AT_FDCWD, to.fn_str())) {
        errorOut = wxString::Format(_("An error occurred while moving %s to %s: %s."), from, to,
                                    wxString(strerror(errno), wxConvLocal));
        return false;
    }
    return true;
}

bool DeleteTree(const wxString& path)
{
    wxString dir = path;
    // The trailing slash is dropped so that symlink_status examines a link itself rather than the
    // directory it points to; a lone "/" is kept.
    if (dir.EndsWith("/") && dir.length() > 1)
        dir.RemoveLast();
    std::error_code error;
    const std::filesystem::path target(static_cast<const char*>(dir.fn_str()));
    // A missing path, a regular file and a symbolic link (even one to a directory) all return
    // false without removing anything.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(target, error)))
        return false;
    // Errors collected during the removal leave the tree partly deleted and make the result false.
    std::filesystem::remove_all(target, error);
    return !error;
}

wxString BuildCommandLine(const wxArrayString& arguments)
{
    // Example: the arguments ab and x"y give "ab" "x\"y"; an empty list gives an empty line.
    wxString line;
    for (const wxString& argument : arguments) {
        wxString quoted = argument;
        quoted.Replace("\"", "\\\"");
        if (!line.empty())
            line += ' ';
        line += '"' + quoted + '"';
    }
    LogPrintfWide("Cmd: %s", line);
    return line;
}
