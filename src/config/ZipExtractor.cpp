// SPDX-License-Identifier: MIT
#include "config/ZipExtractor.h"

#include "base/FileUtils.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each read from the entry asks for at most this many bytes, and the buffer that holds them lives
// on the stack.
constexpr size_t kCopyChunkBytes = 8192;
// The output stream is fully buffered with this size, so most write errors only show up when the
// file is flushed or closed.
constexpr size_t kOutputBufferBytes = 256 * 1024;
constexpr mode_t kDirectoryMode = 0755;
constexpr mode_t kFileMode = 0666;
// Chosen over kFileMode when the archive gives the entry any execute bit; open() still applies the
// process umask to either mode.
constexpr mode_t kExecutableFileMode = 0777;
// In an archive made on Unix, the high 16 bits of the external attributes hold the file's mode.
constexpr unsigned kUnixModeShift = 16;
// A ZIP local file header is 30 bytes long, and its file name length is a little-endian 16-bit
// field at offset 26.
constexpr size_t kLocalHeaderBytes = 30;
constexpr size_t kNameLengthOffset = 26;
// The first is the local file header signature. The second is the end-of-central-directory
// signature, which an archive with no entries starts with.
constexpr char kZipSignature[] = "PK\x03\x04";
constexpr char kEmptyZipSignature[] = "PK\x05\x06";

// Only the first four bytes are checked, so a file shorter than that is rejected.
bool LooksLikeZip(const wxString& path)
{
    wxFFile file(path, "rb");
    char head[4] = {};
    if (!file.IsOpened() || file.Read(head, sizeof head) != sizeof head)
        return false;
    return memcmp(head, kZipSignature, 4) == 0 || memcmp(head, kEmptyZipSignature, 4) == 0;
}

// The permission bits an archive made on Unix carries. The framework reports every entry as a
// regular file or a directory, so a symbolic link arrives as a file holding the link's text and
// is never created as a link.
mode_t UnixMode(const wxZipEntry& entry)
{
    // Archives not made on Unix report mode 0, so their files are never made executable.
    if (!entry.IsMadeByUnix())
        return 0;
    return static_cast<mode_t>(entry.GetExternalAttributes() >> kUnixModeShift);
}

// The entry's name as stored in its local header. The framework drops a leading "/" from the
// names it reports, which would hide an absolute name.
std::string RawEntryName(wxFFile& archive, wxFileOffset headerOffset)
{
    unsigned char header[kLocalHeaderBytes];
    if (!archive.Seek(headerOffset) || archive.Read(header, sizeof header) != sizeof header)
        return std::string();
    // The two bytes give a name length from 0 to 65535.
    const size_t length = header[kNameLengthOffset] | (header[kNameLengthOffset + 1] << 8);
    std::string name(length, '\0');
    // A short read gives an empty name, and ExtractEntry treats an empty name as absolute and
    // refuses the entry.
    if (archive.Read(name.data(), length) != length)
        return std::string();
    return name;
}

// Owns the FILE* it opens and closes it on destruction unless Close has already done so.
class OutputFile {
public:
    OutputFile(const wxString& path, mode_t mode)
    {
        // O_NOFOLLOW makes open fail when the last path component is a symbolic link. O_TRUNC
        // overwrites an existing regular file, and `mode` only applies when the file is created.
        const int fd = open(path.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            file = fdopen(fd, "wb");
        // When fdopen fails, the descriptor is still ours and must be closed here.
        if (fd >= 0 && !file)
            close(fd);
        if (file)
            setvbuf(file, nullptr, _IOFBF, kOutputBufferBytes);
    }
    ~OutputFile()
    {
        if (file)
            fclose(file);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return file != nullptr; }
    bool Write(const void* data, size_t length) { return fwrite(data, 1, length, file) == length; }
    bool Close()
    {
        // The member is cleared before fclose so that the destructor cannot close the stream a
        // second time.
        FILE* closing = file;
        file = nullptr;
        return fclose(closing) == 0;
    }

private:
    FILE* file = nullptr;
};

}  // namespace

// Symbolic links are not resolved. For example, with a working directory of "/home", "a/./b/../c"
// gives "/home/a/c", and ".." at the root stays at "/".
wxString NormaliseLexically(const wxString& path)
{
    const wxString absolute = path.StartsWith("/") ? path : wxGetCwd() + "/" + path;
    std::vector<wxString> parts;
    wxStringTokenizer tokens(absolute, "/", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens()) {
        const wxString part = tokens.GetNextToken();
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (part != ".") {
            parts.push_back(part);
        }
    }
    wxString result;
    for (const wxString& part : parts)
        result += "/" + part;
    return result.empty() ? wxString("/") : result;
}

// Components are compared whole: with dir "/t", "/t/x" is inside, but "/tx" is not.
bool IsWithinDirectory(const wxString& path, const wxString& dir)
{
    if (dir == "/")
        return true;
    return path == dir || path.StartsWith(dir + "/");
}

bool ZipExtractor::Run(ExtractProgress progress, void* data, uint64_t base, wxString& reason)
{
    // The target is normalised once, and every entry's normalised path is compared against it.
    normalisedTarget = NormaliseLexically(target);
    if (!LooksLikeZip(archive)) {
        reason = "not a ZIP archive";
        return false;
    }
    wxFFileInputStream file(archive);
    wxZipInputStream zip(file);
    if (!headers.Open(archive, "rb")) {
        reason = "not a ZIP archive";
        return false;
    }
    while (true) {
        const std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
        if (!entry)
            break;
        // The callback receives `base` plus the entry's offset in the archive, and answering false
        // stops extraction before that entry.
        if (progress && !progress(base + static_cast<uint64_t>(entry->GetOffset()), data)) {
            reason = "aborted";
            return false;
        }
        // Extraction stops at the first failing entry, and files already written are left in
        // place.
        if (!ExtractEntry(zip, *entry, reason))
            return false;
    }
    if (zip.GetLastError() != wxSTREAM_EOF) {
        reason = "invalid ZIP file";
        return false;
    }
    return true;
}

namespace {

// The entry's name with "/" between its parts. Archives made on Windows may separate them with
// "\" instead; read as one name on Linux, "..\..\x" would pass the containment check as a
// single odd file name, so "\" counts as a separator for the check and for extraction.
wxString EntryPath(const wxZipEntry& entry)
{
    wxString name = entry.GetName(wxPATH_UNIX);
    name.Replace("\\", "/");
    return name;
}

}  // namespace

bool ZipExtractor::ExtractEntry(wxZipInputStream& zip, const wxZipEntry& entry, wxString& reason)
{
    const wxString name = EntryPath(entry);
    const wxString path = target + "/" + name;
    // The name is read from the local header through the second handle because the framework's
    // name has any leading "/" removed.
    const std::string rawName = RawEntryName(headers, entry.GetOffset());
    const bool absolute = rawName.empty() || rawName[0] == '/' || rawName[0] == '\\';
    // For example, with target "/t", "a/../../x" normalises to "/x", which is outside "/t" and is
    // refused.
    if (absolute || !IsWithinDirectory(NormaliseLexically(path), normalisedTarget)) {
        reason = wxString::Format(_("malicious ZIP entry %s"), absolute ? wxString(rawName.c_str(), wxConvLocal) : name);
        return false;
    }
    // An entry is a directory when its flag says so or its name ends in "/".
    if (entry.IsDir() || name.EndsWith("/"))
        return CreateDirectory(path, reason);
    return ExtractFile(zip, entry, path, reason);
}

bool ZipExtractor::CreateDirectory(const wxString& path, wxString& reason)
{
    // Exactly this directory: an existing one or a missing parent is a broken archive.
    if (mkdir(path.fn_str(), kDirectoryMode) == 0)
        return true;
    reason = wxString::Format(_("Unable to create directory %s"), path);
    return false;
}

bool ZipExtractor::ExtractFile(wxZipInputStream& zip, const wxZipEntry& entry, const wxString& path,
                               wxString& reason)
{
    // Only stored and deflated entries are extracted; any other method fails the whole run.
    const int method = entry.GetMethod();
    if (method != wxZIP_METHOD_STORE && method != wxZIP_METHOD_DEFLATE) {
        reason = _("invalid ZIP entry");
        return false;
    }
    if (!EnsureParentDir(path)) {
        reason = wxString::Format(_("Unable to create directory %s"), wxFileName(path).GetPath());
        return false;
    }
    // Any one of the owner, group or other execute bits makes the file executable.
    const bool executable = (UnixMode(entry) & 0111) != 0;
    OutputFile out(path, executable ? kExecutableFileMode : kFileMode);
    if (!out.IsOpen()) {
        reason = wxString::Format(_("Unable to extract file %s"), path);
        return false;
    }
    char buffer[kCopyChunkBytes];
    // Exactly the entry's recorded size is copied, and any short read fails the entry.
    for (wxFileOffset left = entry.GetSize(); left > 0;) {
        const size_t asked = static_cast<size_t>(std::min<wxFileOffset>(left, kCopyChunkBytes));
        if (zip.Read(buffer, asked).LastRead() != asked) {
            reason = _("IO error while reading ZIP entry");
            return false;
        }
        if (!out.Write(buffer, asked)) {
            reason = _("IO error while extracting ZIP entry");
            return false;
        }
        left -= static_cast<wxFileOffset>(asked);
    }
    // Reading past the end makes the stream compare the entry's checksum.
    if (zip.Read(buffer, 1).LastRead() != 0 || zip.GetLastError() != wxSTREAM_EOF) {
        reason = _("IO error while reading ZIP entry");
        return false;
    }
    // Close reports errors from flushing the buffered data, which is where a full disk usually
    // shows up.
    if (!out.Close()) {
        reason = _("IO error while extracting ZIP entry");
        return false;
    }
    return true;
}
