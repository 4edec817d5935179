// SPDX-License-Identifier: MIT
// Moving a configuration a worker fetched to the GUI thread. It travels through the task's own
// event queue, so it is installed before the run's end event is handled and never while
// GUI-thread code uses the configuration it replaces.
#pragma once

#include <functional>
#include <memory>

class ConnectionWorker;
class AgentConfiguration;

using ConfigurationInstall = std::function<void(std::unique_ptr<AgentConfiguration>)>;

// Worker thread. When the task is gone the configuration is discarded.
void HandConfigurationOver(ConnectionWorker& worker, std::unique_ptr<AgentConfiguration> configuration,
                           const ConfigurationInstall& install);
