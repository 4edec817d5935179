// SPDX-License-Identifier: MIT
#include "task/ConfigurationSequence.h"

#include "base/Log.h"
#include "config/AgentConfiguration.h"
#include "protocol/ConfigurationRetrieval.h"
#include "protocol/ProtocolClient.h"
#include "protocol/RunOutcome.h"
#include "task/ConnectionWorker.h"

ConfigurationSequence::ConfigurationSequence(HandOver handOver, Current current, Report report,
                                             std::optional<int32_t> cacheFileTtlDays)
    : handOver(std::move(handOver)),
      current(std::move(current)),
      report(std::move(report)),
      cacheFileTtlDays(cacheFileTtlDays)
{
}

void ConfigurationSequence::GetConfig(ConnectionWorker& worker, const ConnectionParameters& connection,
                                      const wxString& url, const wxString& session)
{
    ProtocolClient proto(&worker);
    std::unique_ptr<AgentConfiguration> fetched;
    const RetrievalRequest request{connection, url, session, url.empty() && session.empty(), cacheFileTtlDays};
    RunOutcome outcome;
    if (!GetConfigInternal(proto, nullptr, request, fetched, &outcome) || !fetched)
        return;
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
    AgentConfiguration* held = current();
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
    if (!prepared)
        error = proto.LastError();
    return prepared;
}
