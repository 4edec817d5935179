// SPDX-License-Identifier: MIT
#include "config/ConfigurationSnapshot.h"

#include "config/AgentConfiguration.h"
#include "config/PackageChecks.h"

namespace {

// Each engine is copied and its owner repointed to the snapshot. Worker code that follows an
// engine back to its configuration then reaches the copy, not the configuration the GUI thread
// keeps changing.
std::vector<std::unique_ptr<EngineConfig>> CopyEngines(const std::vector<std::unique_ptr<EngineConfig>>& engines,
                                                       AgentConfiguration& owner)
{
    std::vector<std::unique_ptr<EngineConfig>> copies;
    copies.reserve(engines.size());
    for (const auto& engine : engines) {
        copies.push_back(std::make_unique<EngineConfig>(*engine));
        copies.back()->owner = &owner;
    }
    return copies;
}

// A snapshot package counts as the same only with equal ID, equal archive digest and the same
// patch: present in both with equal digests, or absent in both. A package whose document entry
// changed since the run started takes over none of the run's locations.
const EnginePackage* SamePackage(const AgentConfiguration& configuration, const EnginePackage& package)
{
    // PackageAt returns null past the last package, which ends the loop.
    for (size_t i = 0; const EnginePackage* candidate = configuration.PackageAt(i); ++i) {
        if (candidate->id == package.id && candidate->file.sha1 == package.file.sha1 &&
            (candidate->patch == nullptr) == (package.patch == nullptr) &&
            (package.patch == nullptr || candidate->patch->sha1 == package.patch->sha1))
            return candidate;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<AgentConfiguration> SnapshotOf(const AgentConfiguration& configuration)
{
    auto copy = std::make_unique<AgentConfiguration>();
    copy->packages.reserve(configuration.packages.size());
    // The EnginePackage copy constructor copies the patch too, so the worker's writes into the
    // snapshot's packages never reach the originals.
    for (const auto& package : configuration.packages)
        copy->packages.push_back(std::make_unique<EnginePackage>(*package));
    copy->engines = CopyEngines(configuration.engines, *copy);
    copy->invalidEngines = CopyEngines(configuration.invalidEngines, *copy);
    copy->browserInstanceMade = configuration.browserInstanceMade;
    copy->homepage = configuration.homepage;
    copy->configured = configuration.configured;
    copy->userHomepage = configuration.userHomepage;
    copy->hasBrowser = configuration.hasBrowser;
    copy->browserPackages = configuration.browserPackages;
    copy->browserCommand = configuration.browserCommand;
    copy->browserEnv = configuration.browserEnv;
    copy->browserSettings = configuration.browserSettings;
    copy->browserSettingsBase64 = configuration.browserSettingsBase64;
    return copy;
}

void AdoptPackageLocations(AgentConfiguration& configuration, const AgentConfiguration& snapshot)
{
    for (size_t i = 0; EnginePackage* package = configuration.PackageAt(i); ++i) {
        const EnginePackage* run = SamePackage(snapshot, *package);
        if (run == nullptr)
            continue;
        package->directory = run->directory;
        package->file.localPath = run->file.localPath;
        // SamePackage matches only when both or neither have a patch, so run->patch is non-null
        // here whenever package->patch is.
        if (package->patch)
            package->patch->localPath = run->patch->localPath;
        // What was missing before the run may be there now.
        ForgetPackageAnswers(*package);
    }
}
