// SPDX-License-Identifier: MIT
#include "protocol/ConfigurationRetrieval.h"

#include "app/AgentSettings.h"
#include "app/Log.h"
#include "config/ConfigBackup.h"
#include "config/KwConfiguration.h"
#include "config/PackageCache.h"
#include "config/PackageChecks.h"
#include "config/UserSettings.h"
#include "protocol/CKwProto.h"
#include "protocol/PackageDownload.h"
#include "protocol/PackageExtraction.h"

#include <wx/intl.h>

namespace {

constexpr int kStepRetrievingConfiguration = 9;
constexpr int kStepRetrievingPackages = 15;
constexpr int kStepAnalyzingConfiguration = 17;
constexpr int kStepDone = 18;
constexpr char kConfigurationName[] = "KW-CONFIG";

std::unique_ptr<KwConfiguration> FetchConfiguration(CKwProto& proto)
{
    proto.SetStep(kStepRetrievingConfiguration);
    wxMemoryBuffer document;
    if (!proto.Get(kConfigurationName, document, false))
        return nullptr;
    proto.SetStep(kStepAnalyzingConfiguration);
    std::unique_ptr<KwConfiguration> configuration = KwConfiguration::FromDocument(document);
    if (!configuration || !configuration->configured) {
        proto.SetError(kErrorProtocol, _("Invalid configuration received from server"), false);
        return nullptr;
    }
    return configuration;
}

bool SelectedForDownload(KwPackage& package, const KwConfigEngine* filter, const KwConfiguration& configuration)
{
    return PackageIsNeeded(package, filter, &configuration) && PackageNeedsDownload(package);
}

uint64_t BytesToDownload(KwConfiguration& configuration, const KwConfigEngine* filter)
{
    uint64_t total = 0;
    for (size_t i = 0; KwPackage* package = configuration.PackageAt(i); ++i)
        if (SelectedForDownload(*package, filter, configuration))
            total += PackageBytesToDownload(*package);
    return total;
}

bool DownloadSelected(CKwProto& proto, KwConfiguration& configuration, const KwConfigEngine* filter)
{
    for (size_t i = 0; KwPackage* package = configuration.PackageAt(i); ++i) {
        if (!SelectedForDownload(*package, filter, configuration))
            continue;
        proto.SetDetail(package->name);
        if (FileIsMissing(package->file, false) && !DownloadPackageFile(proto, package->file))
            return false;
        if (package->patch && FileIsMissing(*package->patch, false) && !DownloadPackageFile(proto, *package->patch))
            return false;
    }
    return true;
}

bool DownloadPackages(CKwProto& proto, KwConfiguration& configuration, const KwConfigEngine* filter)
{
    const uint64_t total = BytesToDownload(configuration, filter);
    LogPrintf("Need to download %llu bytes\n", static_cast<unsigned long long>(total));
    if (total == 0)
        return true;
    proto.EnableProgress(true);
    proto.SetProgressActive(false);
    proto.StartProgress(total);
    proto.SetProgress(0);
    if (!DownloadSelected(proto, configuration, filter))
        return false;
    proto.EnableProgress(false);
    proto.SetProgress(-1);
    return true;
}

void CloseSession(CKwProto& proto)
{
    proto.SetStep(kStepDone);
    (void)proto.Quit();
    proto.Disconnect();
}

void RecordFetched(KwConfiguration& configuration)
{
    if (!WriteBackup(configuration))
        LogPrintf("The backup configuration was not written\n");
}

}  // namespace

KwConfigEngine* EngineFilterFor(const KwConfiguration& configuration, const wxString&, const wxString& engineName)
{
    // URL patterns are not matched yet: only an engine asked for by name narrows the run.
    if (engineName.empty())
        return nullptr;
    return configuration.FindConfig(engineName, false);
}

bool GetConfigInternal(CKwProto& proto, KwConfiguration* current, const wxString& url, const wxString& engineName,
                       bool allEngines, std::unique_ptr<KwConfiguration>& fetched)
{
    fetched.reset();
    const bool fetch = current == nullptr;
    if (!proto.OpenSession())
        return false;
    std::unique_ptr<KwConfiguration> owned;
    if (fetch) {
        owned = FetchConfiguration(proto);
        if (!owned)
            return false;
    }
    KwConfiguration& configuration = fetch ? *owned : *current;
    proto.SetStep(kStepRetrievingPackages);
    if (fetch) {
        wxString message;
        if (!PrepareUserDirectories(message)) {
            proto.SetError(kErrorLocal, message, false);
            return false;
        }
    }
    const wxString startUrl = StartPage(configuration, url);
    const KwConfigEngine* filter = allEngines ? nullptr : EngineFilterFor(configuration, startUrl, engineName);
    LogPrintfWide("GetConfigInternal(getcfg=%d, url='%s', engine='%s')\n", fetch ? 1 : 0, startUrl,
                  filter ? filter->id : wxString());
    if (!DownloadPackages(proto, configuration, filter) || !ExtractPackages(proto, configuration, filter))
        return false;
    if (fetch) {
        const AgentSettings* settings = AgentSettings::Get();
        if (settings != nullptr)
            CleanUpExpiredCache(configuration, settings->GetCacheFileTtl());
    }
    CloseSession(proto);
    if (fetch) {
        RecordFetched(configuration);
        fetched = std::move(owned);
    }
    return true;
}

bool ExtractForUrl(CKwProto& proto, KwConfiguration& current, const wxString& url, const wxString& engineName,
                   bool openBrowser)
{
    const wxString startUrl = StartPage(current, url);
    const KwConfigEngine* filter = openBrowser ? nullptr : EngineFilterFor(current, startUrl, engineName);
    if (!ExtractPackages(proto, current, filter))
        return false;
    proto.SetStep(kStepDone);
    return true;
}
