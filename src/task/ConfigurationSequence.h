// SPDX-License-Identifier: MIT
// The connection task's work over the configuration server: a connection run fetches and
// installs the configuration, an open run completes (or only extracts) the packages of the
// configuration the application holds. Each run has its own protocol client on the worker's
// stack.
#pragma once

#include "task/ConfigurationHandOver.h"
#include "task/TaskSequence.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class AgentConfiguration;
struct RunOutcome;

class ConfigurationSequence : public TaskSequence {
public:
    // Installs a fetched configuration; runs on the GUI thread.
    using HandOver = ConfigurationInstall;
    // The application's configuration, or null; asked on the GUI thread only: when the sequence
    // is made (an open run works on a copy taken then) and when the run hands back what it
    // learnt about the packages.
    using Current = std::function<AgentConfiguration*()>;
    // Told what a successful connection run did, on the GUI thread, right after its
    // configuration was installed. Open runs tell nothing.
    using Report = std::function<void(const RunOutcome&)>;

    // `ttlDays`: days a connection run keeps unused cached files; none, no cleaning.
    ConfigurationSequence(HandOver handOverTo, Current currentConfiguration, Report reportTo = {},
                          std::optional<int32_t> ttlDays = std::nullopt);
    ~ConfigurationSequence() override;

    void GetConfig(ConnectionWorker& worker, const ConnectionParameters& connection, const wxString& url,
                   const wxString& session) override;
    [[nodiscard]] bool PrepareForUrl(ConnectionWorker& worker, const ConnectionParameters& connection,
                                     const wxString& url, const wxString& session, bool extractOnly, bool openBrowser,
                                     wxString& error) override;

private:
    // Worker thread, once an open run has prepared its packages.
    void HandPackageLocationsBack(ConnectionWorker& worker);

    HandOver handOver;
    Current current;
    // The open run's own copy of the application's configuration.
    std::unique_ptr<AgentConfiguration> snapshot;
    Report report;
    std::optional<int32_t> cacheFileTtlDays;
};
