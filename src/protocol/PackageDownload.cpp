// SPDX-License-Identifier: MIT
#include "protocol/PackageDownload.h"

#include "base/FileUtils.h"
#include "base/FrameworkErrorScope.h"
#include "base/Log.h"
#include "config/DirectoryKinds.h"
#include "config/PackageCache.h"
#include "config/PackageFile.h"
#include "protocol/ProtocolClient.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/wfstream.h>

namespace {

// The digest record sits next to the cached file under the same name plus this suffix.
constexpr char kDigestSuffix[] = ".digest";

// The temporary file is removed on every way out unless it has been put in place.
class TemporaryDownload {
public:
    TemporaryDownload() = default;
    ~TemporaryDownload() { Discard(); }
    TemporaryDownload(const TemporaryDownload&) = delete;
    TemporaryDownload& operator=(const TemporaryDownload&) = delete;

    // Success needs both a name and an open handle; a name without an open file is a failure, and
    // the destructor still removes whatever exists at that path.
    [[nodiscard]] bool Create(const wxString& directory)
    {
        path = wxFileName::CreateTempFileName(directory + wxFILE_SEP_PATH + kTemporaryDownloadPrefix, &file);
        return !path.empty() && file.IsOpened();
    }
    wxFile& File() { return file; }
    const wxString& Path() const { return path; }
    void Close() { file.Close(); }
    // The file is closed before it is removed, and clearing the path makes every later call, the
    // destructor's included, do nothing.
    void Discard()
    {
        file.Close();
        if (!path.empty() && wxFileName::FileExists(path))
            (void)wxRemoveFile(path);
        path.clear();
    }
    // Ownership of the file passes to `target`.
    [[nodiscard]] bool MoveTo(const wxString& target)
    {
        // The rename replaces an existing target; the path is cleared only after it succeeds, so
        // after a failed move Discard still removes the temporary file.
        if (!EnsureParentDir(target) || !wxRenameFile(path, target, true))
            return false;
        path.clear();
        return true;
    }

private:
    wxFile file;
    wxString path;
};

// A missing directory and an unwritable one get different messages, chosen by whether the
// directory exists now.
void ReportNoTemporaryFile(ProtocolClient& proto, const wxString& directory)
{
    const wxString message = wxFileName::DirExists(directory) ? _("Unable to create file in %s")
                                                              : _("Unable to create directory %s");
    proto.SetError(ErrorClass::Local, wxString::Format(message, directory), false);
}

// Stream and file are both closed before returning, whatever happened, so the bytes are flushed
// and the file can be renamed or removed. A failed transfer has already been reported by
// GetToStream; only a received file that could not be flushed adds a local error here.
bool Fetch(ProtocolClient& proto, const PackageFile& file, TemporaryDownload& temporary, wxString& digest)
{
    wxFileOutputStream stream(temporary.File());
    // GetToStream prefixes "GET ", so the command sent is "GET PACKAGE <quoted file name>".
    const bool received = proto.GetToStream("PACKAGE " + ProtocolClient::QuoteArg(file.file), stream, &digest);
    const bool written = stream.Close();
    temporary.Close();
    if (received && !written) {
        proto.SetError(ErrorClass::Local, wxString::Format(_("Unable to create file in %s"), temporary.Path()), false);
        return false;
    }
    return received;
}

}  // namespace

bool DownloadPackageFile(ProtocolClient& proto, const PackageFile& file)
{
    FrameworkErrorScope quiet;
    LogPrintfWide("Downloading %s\n", file.file);
    const wxString directory = ResolveDirectory(DirectoryKind::kSharedCache, wxString(), true);
    TemporaryDownload temporary;
    if (!temporary.Create(directory)) {
        ReportNoTemporaryFile(proto, directory);
        return false;
    }
    wxString digest;
    // On this and every later early return the temporary's destructor removes the partial file.
    if (!Fetch(proto, file, temporary, digest))
        return false;
    const wxString digestPath = file.localPath + kDigestSuffix;
    // The same version is already in place, whole; a second copy would only churn the disk. A
    // file whose digest matches but whose size does not is replaced, or it would be fetched
    // again on every run.
    if (FileHoldsDigest(digestPath, file.sha1) && !CachedFileIsMissingAt(file, file.localPath))
        return true;
    // Only a new version reaches this point: the temporary file replaces the cached one.
    if (!temporary.MoveTo(file.localPath)) {
        proto.SetError(ErrorClass::Local, _("An error occurred while renaming temporary file."), false);
        return false;
    }
    // A missing digest record is only logged: the package is in place, and the check above will
    // fail for it next time, so the next download of this file is moved into place again.
    if (!WriteTextFile(digestPath, digest))
        LogPrintfWide("Unable to write %s\n", digestPath);
    return true;
}
