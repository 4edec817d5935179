// SPDX-License-Identifier: MIT
#include "protocol/ConfigurationRetrieval.h"

#include "base/Log.h"
#include "base/UrlPasswords.h"
#include "config/AgentConfiguration.h"
#include "config/EngineSelection.h"
#include "config/ConfigBackup.h"
#include "config/PackageCache.h"
#include "config/PackageChecks.h"
#include "config/UserSettings.h"
#include "protocol/PackageDownload.h"
#include "protocol/PackageExtraction.h"
#include "protocol/ProtocolClient.h"
#include "protocol/RunOutcome.h"

#include <wx/intl.h>

namespace {

// The name of the configuration document asked for with GET.
constexpr char kConfigurationName[] = "KW-CONFIG";

// A failing GET is reported, since quiet is false. A document that parses but is not marked
// configured is rejected like one that does not parse.
std::unique_ptr<AgentConfiguration> FetchConfiguration(ProtocolClient& proto)
{
    proto.SetStep(RunStep::RetrievingConfiguration);
    wxMemoryBuffer document;
    if (!proto.Get(kConfigurationName, document, false))
        return nullptr;
    proto.SetStep(RunStep::AnalyzingConfiguration);
    std::unique_ptr<AgentConfiguration> configuration = AgentConfiguration::FromDocument(document);
    if (!configuration || !configuration->configured) {
        proto.SetError(ErrorClass::Protocol, _("Invalid configuration received from server"), false);
        return nullptr;
    }
    return configuration;
}

// A package is selected only when it is needed for the engine filter (all engines when null) and
// also needs downloading.
bool SelectedForDownload(EnginePackage& package, const EngineConfig* filter, const AgentConfiguration& configuration)
{
    return PackageIsNeeded(package, filter, &configuration) && PackageNeedsDownload(package);
}

// Packages are walked by index until PackageAt answers null. The same selection is used for
// counting and for downloading, so the total matches what DownloadSelected fetches.
uint64_t BytesToDownload(AgentConfiguration& configuration, const EngineConfig* filter)
{
    uint64_t total = 0;
    for (size_t i = 0; EnginePackage* package = configuration.PackageAt(i); ++i)
        if (SelectedForDownload(*package, filter, configuration))
            total += PackageBytesToDownload(*package);
    return total;
}

// The package name is shown as detail. Its file and its patch are each downloaded only when
// missing on disk. The first failed download stops the loop.
bool DownloadSelected(ProtocolClient& proto, AgentConfiguration& configuration, const EngineConfig* filter)
{
    for (size_t i = 0; EnginePackage* package = configuration.PackageAt(i); ++i) {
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

// The byte total is computed before anything is fetched, so progress can be reported against it. A
// total of zero skips both progress and downloads. Progress is enabled but left inactive until a
// data block actually arrives. SetProgress(-1) after success ends the progress display.
bool DownloadPackages(ProtocolClient& proto, AgentConfiguration& configuration, const EngineConfig* filter,
                      uint64_t& total)
{
    total = BytesToDownload(configuration, filter);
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

// The run is complete when this is reached: a QUIT the server does not answer is only logged.
void CloseSession(ProtocolClient& proto)
{
    proto.SetStep(RunStep::Done);
    const bool wasQuiet = proto.IsQuiet();
    proto.SetQuiet(true);
    if (!proto.Quit())
        LogPrintf("QUIT failed after a complete run\n");
    proto.SetQuiet(wasQuiet);
    proto.Disconnect();
}

// A failed backup write is only logged; the run still counts as successful.
void RecordFetched(AgentConfiguration& configuration)
{
    if (!WriteBackup(configuration))
        LogPrintf("The backup configuration was not written\n");
}

}  // namespace

EngineConfig* EngineFilterFor(const AgentConfiguration& configuration, const wxString& url, const wxString& engineName)
{
    return FindEngineForUrl(configuration, url, engineName);
}

// `fetched` is cleared first, and the new configuration is moved into it only at the very end. On
// any earlier failure the locally owned configuration is destroyed. User directories are prepared,
// and expired cache cleaned, only when the configuration was fetched; cleaning also needs a TTL.
// The session is closed before the backup is written. `outcome` is written only on success.
bool GetConfigInternal(ProtocolClient& proto, AgentConfiguration* current, const RetrievalRequest& request,
                       std::unique_ptr<AgentConfiguration>& fetched, RunOutcome* outcome)
{
    fetched.reset();
    const bool fetch = current == nullptr;
    if (!proto.OpenSession(request.connection))
        return false;
    std::unique_ptr<AgentConfiguration> owned;
    if (fetch) {
        owned = FetchConfiguration(proto);
        if (!owned)
            return false;
    }
    AgentConfiguration& configuration = fetch ? *owned : *current;
    proto.SetStep(RunStep::RetrievingPackages);
    if (fetch) {
        wxString message;
        if (!PrepareUserDirectories(message)) {
            proto.SetError(ErrorClass::Local, message, false);
            return false;
        }
    }
    // The engine filter is chosen from the start page derived from the configuration and request
    // URL, not from the raw URL.
    const wxString startUrl = StartPage(configuration, request.url);
    const EngineConfig* filter =
        request.allEngines ? nullptr : EngineFilterFor(configuration, startUrl, request.engineName);
    LogPrintfWide("GetConfigInternal(getcfg=%d, url='%s', engine='%s')\n", fetch ? 1 : 0, HideUrlPasswords(startUrl),
                  filter ? filter->id : wxString());
    RunOutcome done;
    if (!DownloadPackages(proto, configuration, filter, done.bytesDownloaded) ||
        !ExtractPackages(proto, configuration, filter, &done.packagesInstalled))
        return false;
    if (fetch && request.cacheFileTtlDays)
        CleanUpExpiredCache(configuration, *request.cacheFileTtlDays);
    CloseSession(proto);
    if (fetch) {
        RecordFetched(configuration);
        fetched = std::move(owned);
    }
    if (outcome != nullptr)
        *outcome = done;
    return true;
}

// No session is opened; only extraction runs on the held configuration. With `openBrowser` the
// filter is null and every engine's packages are extracted.
bool ExtractForUrl(ProtocolClient& proto, AgentConfiguration& current, const wxString& url, const wxString& engineName,
                   bool openBrowser)
{
    const wxString startUrl = StartPage(current, url);
    const EngineConfig* filter = openBrowser ? nullptr : EngineFilterFor(current, startUrl, engineName);
    if (!ExtractPackages(proto, current, filter))
        return false;
    proto.SetStep(RunStep::Done);
    return true;
}
