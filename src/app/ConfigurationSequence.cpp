// SPDX-License-Identifier: MIT
#include "app/ConfigurationSequence.h"

#include "base/Log.h"
#include "config/AgentConfiguration.h"
#include "net/ProxySettings.h"
#include "protocol/ConfigurationRetrieval.h"
#include "protocol/ProtocolClient.h"
#include "protocol/RunOutcome.h"
#include "task/ConnectionWorker.h"

// The three callbacks are moved in and used later: handOver installs a configuration, current
// gives the one held now, and report is told the outcome of a fetch.
ConfigurationSequence::ConfigurationSequence(HandOver handOver, Current current, Report report)
    : handOver(std::move(handOver)), current(std::move(current)), report(std::move(report))
{
}

// Reads the process-wide proxy settings, so the answer follows their current state.
bool ConfigurationSequence::ProxyInUse()
{
    return ProxySettings::Get().IsProxyEnabled();
}

void ConfigurationSequence::GetConfig(ConnectionWorker& worker, const wxString& url, const wxString& session)
{
    ProtocolClient proto(&worker);
    std::unique_ptr<AgentConfiguration> fetched;
    // True only when neither a URL nor a session is named.
    const bool allEngines = url.empty() && session.empty();
    RunOutcome outcome;
    // When the fetch fails or yields no configuration, nothing is handed over and report is not
    // called.
    if (!GetConfigInternal(proto, nullptr, url, session, allEngines, fetched, &outcome) || !fetched)
        return;
    HandConfigurationOver(worker, std::move(fetched),
                          [install = handOver, told = report, outcome](std::unique_ptr<AgentConfiguration> done) {
                              install(std::move(done));
                              if (told)
                                  told(outcome);
                          });
}

bool ConfigurationSequence::PrepareForUrl(ConnectionWorker& worker, const wxString& url, const wxString& session,
                                          bool extractOnly, bool openBrowser, wxString& error)
{
    ProtocolClient proto(&worker);
    // Quiet for this preparation. On failure the client's last error is copied into `error` below.
    proto.SetQuiet(true);
    // May be null. Extraction needs it, while the fetch path passes it on as is.
    AgentConfiguration* held = current();
    bool prepared = false;
    if (extractOnly) {
        if (held == nullptr)
            LogPrintf("PrepareForUrl: no configuration to extract from\n");
        else
            prepared = ExtractForUrl(proto, *held, url, session, openBrowser);
    } else {
        std::unique_ptr<AgentConfiguration> fetched;
        prepared = GetConfigInternal(proto, held, url, session, openBrowser, fetched);
        // A successful preparation that fetched nothing keeps the held configuration; only a new
        // one is handed over.
        if (prepared && fetched)
            HandConfigurationOver(worker, std::move(fetched), handOver);
    }
    // `error` is written only on failure; on success it keeps whatever the caller put there.
    if (!prepared)
        error = proto.LastError();
    return prepared;
}
