// SPDX-License-Identifier: MIT
// Moving a configuration a worker fetched to the GUI thread. It travels through the task's own
// event queue, so it is installed before the run's end event is handled and never while
// GUI-thread code uses the configuration it replaces.
#pragma once

#include <functional>
#include <memory>

class CKwTaskThread;
class KwConfiguration;

using ConfigurationInstall = std::function<void(std::unique_ptr<KwConfiguration>)>;

// Worker thread. When the task is gone the configuration is discarded.
void HandConfigurationOver(CKwTaskThread& worker, std::unique_ptr<KwConfiguration> configuration,
                           const ConfigurationInstall& install);
