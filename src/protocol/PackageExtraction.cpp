// SPDX-License-Identifier: MIT
#include "protocol/PackageExtraction.h"

#include "base/FileUtils.h"
#include "base/FrameworkErrorScope.h"
#include "base/Log.h"
#include "config/AgentConfiguration.h"
#include "config/PackageChecks.h"
#include "config/PackageInstaller.h"
#include "protocol/ProtocolClient.h"

#include <wx/filename.h>
#include <wx/intl.h>

namespace {

// The digest record is the cached file's name plus this suffix, as the download writes it.
constexpr char kDigestSuffix[] = ".digest";

// Selected means needed under `filter` and not extracted yet; BytesToExtract and ExtractSelected
// both use this test, so the total and the work cover the same packages.
bool SelectedForExtraction(EnginePackage& package, const EngineConfig* filter, const AgentConfiguration& configuration)
{
    return PackageIsNeeded(package, filter, &configuration) && PackageNeedsExtraction(package);
}

// Progress callback for ExtractPackage: `data` is the client, `bytes` is shown against the total
// given to StartProgress, and false is returned once the run is cancelled.
bool ExtractionProgress(uint64_t bytes, void* data)
{
    auto& proto = *static_cast<ProtocolClient*>(data);
    if (proto.IsCancelled())
        return false;
    proto.UpdateProgress(bytes);
    return true;
}

// A file the digest does not confirm may be what broke the extraction.
void DropUnconfirmed(const PackageFile& file)
{
    FrameworkErrorScope quiet;
    const wxString digest = file.localPath + kDigestSuffix;
    // A file whose digest record matches its declared sha1 is kept; any other, one without a
    // record included, is deleted together with its record.
    if (FileHoldsDigest(digest, file.sha1))
        return;
    LogPrintfWide("Removing unconfirmed cache file %s\n", file.localPath);
    if (wxFileName::FileExists(file.localPath))
        (void)wxRemoveFile(file.localPath);
    if (wxFileName::FileExists(digest))
        (void)wxRemoveFile(digest);
}

void ReportFailure(ProtocolClient& proto, const EnginePackage& package, const wxString& detail)
{
    // Both the package file and its patch, when there is one, are checked, since either may be the
    // damaged one.
    DropUnconfirmed(package.file);
    if (package.patch)
        DropUnconfirmed(*package.patch);
    // A cancelled run still drops unconfirmed files but sets no error.
    if (proto.IsCancelled())
        return;
    wxString message = wxString::Format(_("Unable to extract package %s"), package.id);
    if (!detail.empty())
        message += " (" + detail + ")";
    proto.SetError(ErrorClass::Local, message, false);
}

// PackageAt returns null past the last package, which ends the loop.
uint64_t BytesToExtract(AgentConfiguration& configuration, const EngineConfig* filter)
{
    uint64_t total = 0;
    for (size_t i = 0; EnginePackage* package = configuration.PackageAt(i); ++i)
        if (SelectedForExtraction(*package, filter, configuration))
            total += PackageTotalSize(*package);
    return total;
}

bool ExtractSelected(ProtocolClient& proto, AgentConfiguration& configuration, const EngineConfig* filter,
                     unsigned& installed)
{
    uint64_t done = 0;
    // The first failure ends the loop; packages extracted before it stay extracted, but the caller
    // returns false and does not pass the count on.
    for (size_t i = 0; EnginePackage* package = configuration.PackageAt(i); ++i) {
        if (!SelectedForExtraction(*package, filter, configuration))
            continue;
        proto.SetDetail(package->name);
        wxString detail;
        if (!ExtractPackage(*package, ExtractionProgress, &proto, done, detail)) {
            ReportFailure(proto, *package, detail);
            return false;
        }
        // `done` is the bytes of all packages finished so far, handed to the next ExtractPackage
        // call.
        done += PackageTotalSize(*package);
        ++installed;
    }
    return true;
}

}  // namespace

bool ExtractPackages(ProtocolClient& proto, AgentConfiguration& configuration, const EngineConfig* filter,
                     unsigned* installed)
{
    unsigned extracted = 0;
    proto.SetStep(RunStep::Extracting);
    const uint64_t total = BytesToExtract(configuration, filter);
    LogPrintf("Need to extract %llu bytes\n", static_cast<unsigned long long>(total));
    // With nothing to extract, progress is never started, since StartProgress must not get a total
    // of 0.
    if (total != 0) {
        proto.EnableProgress(true);
        proto.SetProgressActive(true);
        proto.StartProgress(total);
        proto.SetProgress(0);
        if (!ExtractSelected(proto, configuration, filter, extracted))
            return false;
        proto.EnableProgress(false);
        proto.SetProgress(-1);
    }
    // Reached only on success; answers are forgotten for every package, selected or not.
    for (size_t i = 0; EnginePackage* package = configuration.PackageAt(i); ++i)
        ForgetPackageAnswers(*package);
    // `installed` is optional and written only on success.
    if (installed != nullptr)
        *installed = extracted;
    return true;
}
