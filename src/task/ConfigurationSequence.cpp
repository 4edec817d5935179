// SPDX-License-Identifier: MIT
#include "task/ConfigurationSequence.h"

#include "base/Log.h"
#include "config/AgentConfiguration.h"
#include "config/ConfigurationSnapshot.h"
#include "protocol/ConfigurationRetrieval.h"
#include "protocol/ProtocolClient.h"
#include "protocol/RunOutcome.h"
#include "task/ConnectionWorker.h"

ConfigurationSequence::ConfigurationSequence(HandOver handOverTo, Current currentConfiguration, Report reportTo,
                                             std::optional<int32_t> ttlDays)
    : handOver(std::move(handOverTo)),
      current(std::move(currentConfiguration)),
      report(std::move(reportTo)),
      cacheFileTtlDays(ttlDays)
{
    // The copy is taken now, on the GUI thread, so an open run never reads the application's
    // configuration from the worker; with no Current or a null result, snapshot stays null.
    if (const AgentConfiguration* held = current ? current() : nullptr)
        snapshot = SnapshotOf(*held);
}

ConfigurationSequence::~ConfigurationSequence() = default;

void ConfigurationSequence::GetConfig(ConnectionWorker& worker, const ConnectionParameters& connection,
                                      const wxString& url, const wxString& session)
{
    ProtocolClient proto(&worker);
    std::unique_ptr<AgentConfiguration> fetched;
    // The fourth field, which PrepareForUrl fills with openBrowser, is true here only when neither
    // a URL nor a session was given.
    const RetrievalRequest request{connection, url, session, url.empty() && session.empty(), cacheFileTtlDays};
    RunOutcome outcome;
    // A failed retrieval, or one that produced no configuration, hands nothing over and reports
    // nothing.
    if (!GetConfigInternal(proto, nullptr, request, fetched, &outcome) || !fetched)
        return;
    // Everything is captured by value because the lambda runs later on the GUI thread; the outcome
    // reaches report only after install has run.
    HandConfigurationOver(worker, std::move(fetched),
                          [install = handOver, told = report, outcome](std::unique_ptr<AgentConfiguration> done) {
                              install(std::move(done));
                              if (told)
                                  told(outcome);
                          });
}

bool ConfigurationSequence::PrepareForUrl(ConnectionWorker& worker, const ConnectionParameters& connection,
                                          const wxString& url, const wxString& session, bool extractOnly,
                                          bool openBrowser, wxString& error)
{
    ProtocolClient proto(&worker);
    proto.SetQuiet(true);
    AgentConfiguration* held = snapshot.get();
    bool prepared = false;
    if (extractOnly) {
        if (held == nullptr)
            LogPrintf("PrepareForUrl: no configuration to extract from\n");
        else
            prepared = ExtractForUrl(proto, *held, url, session, openBrowser);
    } else {
        std::unique_ptr<AgentConfiguration> fetched;
        const RetrievalRequest request{connection, url, session, openBrowser, cacheFileTtlDays};
        prepared = GetConfigInternal(proto, held, request, fetched);
        if (prepared && fetched)
            HandConfigurationOver(worker, std::move(fetched), handOver);
    }
    // On failure the caller gets the protocol client's last error; on success a run that had a
    // snapshot gives it back so its package locations reach the application.
    if (!prepared)
        error = proto.LastError();
    else if (held != nullptr)
        HandPackageLocationsBack(worker);
    return prepared;
}

void ConfigurationSequence::HandPackageLocationsBack(ConnectionWorker& worker)
{
    // Moving the snapshot out leaves it null, so a later extract-only call on this sequence finds
    // nothing to extract from.
    HandConfigurationOver(worker, std::move(snapshot), [application = current](std::unique_ptr<AgentConfiguration> run) {
        // current is asked again on the GUI thread; if the application holds no configuration by
        // then, the package locations are dropped.
        if (AgentConfiguration* configuration = application())
            AdoptPackageLocations(*configuration, *run);
    });
}
