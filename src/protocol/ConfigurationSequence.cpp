// SPDX-License-Identifier: MIT
#include "protocol/ConfigurationSequence.h"

#include "app/Log.h"
#include "config/KwConfiguration.h"
#include "net/ProxySettings.h"
#include "protocol/CKwProto.h"
#include "protocol/ConfigurationRetrieval.h"

// `current` is stored as a callable. PrepareForUrl calls it on each run to get the configuration
// held at that moment, which may be null.
ConfigurationSequence::ConfigurationSequence(HandOver handOver, Current current)
    : handOver(std::move(handOver)), current(std::move(current))
{
}

// Read from the process-wide proxy settings on each call.
bool ConfigurationSequence::ProxyInUse()
{
    return ProxySettings::Get().IsProxyEnabled();
}

// Always fetches, since no current configuration is passed. All engines are retrieved only when
// both the URL and the session are empty. The result is handed over only when the run succeeded
// and produced a configuration.
void ConfigurationSequence::GetConfig(CKwTaskThread& worker, const wxString& url, const wxString& session)
{
    CKwProto proto(worker);
    std::unique_ptr<KwConfiguration> fetched;
    const bool allEngines = url.empty() && session.empty();
    if (GetConfigInternal(proto, nullptr, url, session, allEngines, fetched) && fetched)
        HandConfigurationOver(worker, std::move(fetched), handOver);
}

// The protocol runs quiet here. With `extractOnly` and nothing held, the run fails with only a log
// line, and `error` takes whatever LastError then holds. Otherwise a held configuration is
// completed in place, or a new one fetched when none is held, with `openBrowser` passed where
// GetConfig passes its all-engines choice.
bool ConfigurationSequence::PrepareForUrl(CKwTaskThread& worker, const wxString& url, const wxString& session,
                                          bool extractOnly, bool openBrowser, wxString& error)
{
    CKwProto proto(worker);
    proto.SetQuiet(true);
    KwConfiguration* held = current();
    bool prepared = false;
    if (extractOnly) {
        if (held == nullptr)
            LogPrintf("PrepareForUrl: no configuration to extract from\n");
        else
            prepared = ExtractForUrl(proto, *held, url, session, openBrowser);
    } else {
        std::unique_ptr<KwConfiguration> fetched;
        prepared = GetConfigInternal(proto, held, url, session, openBrowser, fetched);
        if (prepared && fetched)
            HandConfigurationOver(worker, std::move(fetched), handOver);
    }
    // `error` is touched only on failure.
    if (!prepared)
        error = proto.LastError();
    return prepared;
}
