// SPDX-License-Identifier: MIT
// The agent's side of its browser and engine programs, as the application holds it: the
// single-instance service with its IPC daemon, and the programs of the loaded configuration.
#pragma once

#include "engines/EnginePrograms.h"
#include "engines/SingleInstance.h"

#include <wx/event.h>

#include <memory>
#include <vector>

class AgentConfiguration;
class UrlRouting;

class AgentEngines {
public:
    AgentEngines() = default;
    ~AgentEngines();

    // Start-up: the lock and the agent's service, before the command line is read.
    void CreateService(UrlRouting& routing);
    // When another agent of this user runs, hands it this start's request and answers true;
    // `handOver` (when given) says whether the agent took it, and if not, why.
    bool ForwardIfAnotherRunning(const wxString& session, const wxString& url, const wxString& browserHook,
                                 HandOver* handOver = nullptr);
    // Once the log is open: what became of the service before.
    void LogDeferredLines() { ipc.LogDeferredLines(); }

    // The application has replaced its configuration (or dropped it, with null). The programs
    // of the previous one keep running, out of the agent's reach; a request still waiting for
    // its browser keeps that configuration until it has ended.
    void ConfigurationChanged(std::shared_ptr<AgentConfiguration> configuration);
    EnginePrograms* Programs() const { return programs.get(); }
    int RunningCount() const { return programs ? programs->RunningCount() : 0; }
    int OpenSessionCount() const { return programs ? programs->OpenSessionCount() : 0; }
    // Asks every running program to end (the agent is quitting).
    void KillAll();
    void TearDown();

    SingleInstance& Ipc() { return ipc; }

private:
    SingleInstance ipc;
    std::shared_ptr<EnginePrograms> programs;
    // Programs of replaced configurations that requests may still hold, so that the agent's end
    // stops their waits too.
    std::vector<std::weak_ptr<EnginePrograms>> replaced;
};

// Where the single-instance lock lives: the data directory of the product, whatever the
// application's name is while start-up has not set it yet.
wxString InstanceLockDirectory();
