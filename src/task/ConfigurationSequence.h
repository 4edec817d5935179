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
    // The application's configuration, or null; read on the worker thread while no other run
    // can replace it.
    using Current = std::function<AgentConfiguration*()>;
    // Told what a successful connection run did, on the GUI thread, right after its
    // configuration was installed. Open runs tell nothing.
    using Report = std::function<void(const RunOutcome&)>;

    // `cacheFileTtlDays`: days a connection run keeps unused cached files; none, no cleaning.
    ConfigurationSequence(HandOver handOver, Current current, Report report = {},
                          std::optional<int32_t> cacheFileTtlDays = std::nullopt);

    void GetConfig(ConnectionWorker& worker, const ConnectionParameters& connection, const wxString& url,
                   const wxString& session) override;
    [[nodiscard]] bool PrepareForUrl(ConnectionWorker& worker, const ConnectionParameters& connection,
                                     const wxString& url, const wxString& session, bool extractOnly, bool openBrowser,
                                     wxString& error) override;

private:
    HandOver handOver;
    Current current;
    Report report;
    std::optional<int32_t> cacheFileTtlDays;
};
