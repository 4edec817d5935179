// SPDX-License-Identifier: MIT
#include "config/PackageChecks.h"

#include "base/FileUtils.h"
#include "base/FrameworkErrorScope.h"
#include "base/Log.h"
#include "config/AgentConfiguration.h"
#include "config/EngineConfig.h"
#include "config/EnginePackage.h"
#include "config/PackageCache.h"

namespace {

// Listed by the engine itself, or by the browser that the engine runs inside.
bool IsListedFor(const EnginePackage& package, const EngineConfig& engine)
{
    // The engine's own list is searched first; the browser's list counts only when the engine has
    // an owner and that owner has a browser.
    if (ArrayContains(engine.packages, package.id))
        return true;
    return engine.owner && engine.owner->hasBrowser && ArrayContains(engine.owner->browserPackages, package.id);
}

// Without an engine only the browser's list counts.
bool IsConsidered(const EnginePackage& package, const EngineConfig* engine, const AgentConfiguration* configuration)
{
    // With an engine, only its lists decide; without one, only the browser list does, and a null
    // configuration makes nothing considered.
    if (engine)
        return IsListedFor(package, *engine);
    return configuration && ArrayContains(configuration->browserPackages, package.id);
}

const wxString& FinalSha1(const EnginePackage& package)
{
    // After a patch, digest.txt holds the patch's digest (ApplyPackagePatch writes it), so that is
    // the digest an installed directory is compared with.
    return package.patch ? package.patch->sha1 : package.file.sha1;
}

}  // namespace

wxString PackageDigestText(const wxString& sha1)
{
    return "SHA1:" + sha1;
}

bool PackageIsNeeded(const EnginePackage& package, const EngineConfig* engine, const AgentConfiguration* configuration)
{
    // `prefetch` makes a package needed even when no list names it.
    return package.prefetch || IsConsidered(package, engine, configuration);
}

bool PackageNeedsDownload(EnginePackage& package)
{
    // Uses the stored answers, and because of short-circuiting the patch is checked only when the
    // archive is present.
    return FileIsMissing(package.file, false) || (package.patch && FileIsMissing(*package.patch, false));
}

uint64_t PackageBytesToDownload(EnginePackage& package)
{
    // Both checks run here: a missing 5000-byte archive with a present 300-byte patch gives 5000,
    // and both missing gives 5300.
    uint64_t bytes = FileIsMissing(package.file, false) ? package.file.size : 0;
    if (package.patch && FileIsMissing(*package.patch, false))
        bytes += package.patch->size;
    return bytes;
}

uint64_t PackageTotalSize(const EnginePackage& package)
{
    // Widened to 64 bits before adding, so two 32-bit sizes cannot wrap around.
    return uint64_t{package.file.size} + (package.patch ? package.patch->size : 0);
}

bool PackageDirectoryUpToDate(const EnginePackage& package, const wxString& directory)
{
    FrameworkErrorScope quiet;
    // A directory whose digest.txt is absent, or names the unpatched archive while a patch exists,
    // is out of date.
    return wxFileName::DirExists(directory) &&
           FileHoldsDigest(directory + wxFILE_SEP_PATH + kPackageDigestFile, FinalSha1(package));
}

bool PackageNeedsExtraction(EnginePackage& package)
{
    // Computed once and stored until ForgetPackageAnswers clears it.
    if (!package.needsExtractionKnown) {
        package.needsExtraction = !PackageDirectoryUpToDate(package, package.directory);
        package.needsExtractionKnown = true;
    }
    return package.needsExtraction;
}

void ForgetPackageAnswers(EnginePackage& package)
{
    package.needsExtractionKnown = false;
    package.file.missingKnown = false;
    if (package.patch)
        package.patch->missingKnown = false;
}

bool FindMissingPackages(AgentConfiguration& configuration, const EngineConfig* engine, bool& onlyExtract)
{
    const wxString who = engine ? engine->id : wxString("No engine");
    // Starts true and stays true when nothing is missing.
    onlyExtract = true;
    int missing = 0;
    for (size_t i = 0; EnginePackage* package = configuration.PackageAt(i); ++i) {
        // Packages that are not considered, or that are already installed and up to date, are
        // skipped before the cache is consulted.
        if (!IsConsidered(*package, engine, &configuration) || PackageDirectoryUpToDate(*package, package->directory))
            continue;
        // `force` re-reads the disk, which also refreshes the stored answers that
        // PackageNeedsDownload and PackageBytesToDownload use later.
        const bool fetch = FileIsMissing(package->file, true) || (package->patch && FileIsMissing(*package->patch, true));
        if (fetch)
            onlyExtract = false;
        ++missing;
        LogPrintfWide("%s: missing package %s [%s]\n", who, package->id, fetch ? "fetch+extract" : "extract");
    }
    if (missing == 0) {
        LogPrintfWide("%s: no missing package\n", who);
        return false;
    }
    LogPrintfWide("%s: missing %d packages (onlyextract=%d)\n", who, missing, onlyExtract ? 1 : 0);
    return true;
}

wxArrayString MissingPackageIds(AgentConfiguration& configuration, const EngineConfig* engine)
{
    wxArrayString ids;
    // Same selection as FindMissingPackages, but the cache is never checked, so no stored answer
    // changes.
    for (size_t i = 0; EnginePackage* package = configuration.PackageAt(i); ++i) {
        if (IsConsidered(*package, engine, &configuration) && !PackageDirectoryUpToDate(*package, package->directory))
            ids.push_back(package->id);
    }
    return ids;
}
