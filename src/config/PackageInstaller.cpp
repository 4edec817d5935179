// SPDX-License-Identifier: MIT
#include "config/PackageInstaller.h"

#include "base/NoReplaceRename.h"
#include "base/FileUtils.h"
#include "base/FrameworkErrorScope.h"
#include "base/Log.h"
#include "config/DirectoryKinds.h"
#include "config/EnginePackage.h"
#include "config/PackageChecks.h"
#include "platform/binarypatch/binarypatch.h"

#include <wx/intl.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>

namespace {

// The mode given to mkdir for temporary trees, subject to the process umask.
constexpr int kDirectoryPermissions = 0755;
// Agents that share a packages directory may start an extraction in the same millisecond.
constexpr int kTempNameAttempts = 1000;

// Wall-clock milliseconds truncated to 32 bits; the value only has to differ between attempts, and
// CreateTemporary increments it on each collision.
uint32_t MillisecondStamp()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool RenameNoReplace(const wxString& from, const wxString& to)
{
    // Fails instead of overwriting when the target exists; the publishing steps rely on this to
    // notice another agent's work.
    return RenameWithoutReplacing(AT_FDCWD, from.fn_str(), AT_FDCWD, to.fn_str());
}

wxString DigestPath(const wxString& directory)
{
    return directory + wxFILE_SEP_PATH + kPackageDigestFile;
}

// A fresh directory of our own beside the package directories: an existing name may be
// another agent's extraction in progress (in a shared directory), so it is skipped rather than
// removed.
bool CreateTemporary(const EnginePackage& package, uint32_t& stamp, wxString& target, wxString& errorOut)
{
    // Example: with stamp 500 and ID "p", this tries p.tmp-500 and then p.tmp-501 after EEXIST. On
    // success the stamp is left at the number used, so Publish's ".delete-" name shares it; any
    // other mkdir error stops at once.
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt, ++stamp) {
        target = ResolveDirectory(DirectoryKind::kEnginePackages,
                                  package.id + wxString::Format(".tmp-%lu", static_cast<unsigned long>(stamp)), true);
        if (mkdir(target.fn_str(), kDirectoryPermissions) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    errorOut = wxString::Format(_("An error occurred while creating %s."), target);
    return false;
}

bool ExtractArchive(const EnginePackage& package, const wxString& target, ExtractProgress progress, void* data,
                    uint64_t base, wxString& errorOut)
{
    const wxString& archive = package.file.localPath;
    wxString reason;
    // `base` offsets this package's progress within the overall count.
    if (!ZipExtractor(archive, target).Run(progress, data, base, reason)) {
        errorOut = wxString::Format(_("An error occurred while extracting %s: %s."), archive, reason);
        return false;
    }
    // The unpatched archive's digest is written first; ApplyPackagePatch requires it before it
    // patches, and then replaces it.
    if (!WriteTextFile(DigestPath(target), PackageDigestText(package.file.sha1))) {
        errorOut = wxString::Format(_("An error occurred while extracting %s: %s."), archive, "unable to write digest");
        return false;
    }
    return true;
}

bool PatchExtracted(const EnginePackage& package, const wxString& target, ExtractProgress progress, void* data,
                    uint64_t base, wxString& errorOut)
{
    const wxString& patchFile = package.patch->localPath;
    // A null callback never aborts; a false return from the callback becomes an "aborted" error.
    const auto report = [&](uint64_t bytes) {
        if (!progress || progress(bytes, data))
            return true;
        errorOut = wxString::Format(_("An error occurred while applying %s: %s."), patchFile, "aborted");
        return false;
    };
    // Example: with base 1000, archive 5000 and patch 300, this reports 6000 before patching and
    // 6300 after.
    if (!report(base + package.file.size))
        return false;
    if (!ApplyPackagePatch(package, target, errorOut))
        return false;
    return report(base + package.file.size + package.patch->size);
}

void RemoveTemporary(const wxString& temp)
{
    if (!DeleteTree(temp))
        LogPrintfWide("Delete temporary path error: %s.", temp);
}

// The last resort: the package goes to the user's own packages directory.
bool PublishToUser(EnginePackage& package, const wxString& temp, wxString& errorOut)
{
    // An existing user copy is deleted first, because the rename refuses to overwrite it.
    const wxString user = ResolveDirectory(DirectoryKind::kUserPackages, package.id, true);
    if (wxFileName::DirExists(user) && !DeleteTree(user)) {
        errorOut = _("An error occurred while deleting user directory.");
        return false;
    }
    if (!RenameNoReplace(temp, user)) {
        errorOut = _("An error occurred while renaming temporary directory.");
        return false;
    }
    package.directory = user;
    return true;
}

// Puts the extracted tree in place of the package directory, moving an outdated one aside.
bool Publish(EnginePackage& package, const wxString& temp, uint32_t stamp, wxString& errorOut)
{
    const wxString final = package.directory;
    // Another agent may already have installed the same content, and then the temporary tree is
    // discarded.
    if (PackageDirectoryUpToDate(package, final)) {
        RemoveTemporary(temp);
        return true;
    }
    const wxString aside = wxString::Format("%s.delete-%lu", final, static_cast<unsigned long>(stamp));
    bool movedAside = false;
    bool renameFailed = false;
    // An outdated directory is renamed aside rather than deleted, so it can be restored if the new
    // tree cannot take its place.
    if (wxFileName::Exists(final)) {
        movedAside = RenameNoReplace(final, aside);
        renameFailed = !movedAside;
        if (renameFailed)
            LogPrintfWide("Can't rename %s.", final);
    }
    // If moving aside failed, the new tree is not tried at the final path at all.
    if (!renameFailed && RenameNoReplace(temp, final)) {
        if (movedAside)
            (void)DeleteTree(aside);
        return true;
    }
    LogPrintfWide("An error occurred while extracting %s : rename final path error.", package.file.localPath);
    // The old tree is put back, or deleted if it cannot be.
    if (movedAside && !RenameNoReplace(aside, final))
        (void)DeleteTree(aside);
    // Another agent may have put the same package in place meanwhile.
    if (PackageDirectoryUpToDate(package, final)) {
        RemoveTemporary(temp);
        return true;
    }
    // The last fallback changes package.directory to the user's copy.
    return PublishToUser(package, temp, errorOut);
}

}  // namespace

bool ApplyPackagePatch(const EnginePackage& package, const wxString& directory, wxString& errorOut)
{
    // Patching requires the archive's digest in the directory, so a patch is never applied twice
    // or to other content.
    if (!package.patch || !wxFileName::DirExists(directory) ||
        !FileHoldsDigest(DigestPath(directory), package.file.sha1))
        return false;
    char* error = nullptr;
    // A nonzero result may carry an error string from the patcher, which is released with
    // BinaryPatcher_free after being copied into `errorOut`.
    const int result = BinaryPatcher_apply(directory.fn_str(), package.patch->localPath.fn_str(), &error, nullptr);
    if (result != 0) {
        errorOut = error ? wxString::FromUTF8(error) : wxString();
        BinaryPatcher_free(error);
        return false;
    }
    // Rewriting digest.txt with the patch's digest marks the directory as final content for
    // PackageDirectoryUpToDate.
    return WriteTextFile(DigestPath(directory), PackageDigestText(package.patch->sha1));
}

bool ExtractPackage(EnginePackage& package, ExtractProgress progress, void* data, uint64_t base, wxString& errorOut)
{
    FrameworkErrorScope quiet;
    // One stamp names both the temporary directory and the directory moved aside.
    uint32_t stamp = MillisecondStamp();
    wxString target;
    LogPrintfWide("Extract %s\n", package.id);
    // The tree is made beside the package directory and replaces it only once complete: a
    // failed or interrupted extraction leaves the installed version as it was.
    if (!CreateTemporary(package, stamp, target, errorOut))
        return false;
    if (!ExtractArchive(package, target, progress, data, base, errorOut) ||
        (package.patch && !PatchExtracted(package, target, progress, data, base, errorOut))) {
        // Any failure after the temporary directory exists removes it, so no half-built tree stays
        // beside the package.
        RemoveTemporary(target);
        return false;
    }
    return Publish(package, target, stamp, errorOut);
}
