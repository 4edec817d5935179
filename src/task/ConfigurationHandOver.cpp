// SPDX-License-Identifier: MIT
#include "task/ConfigurationHandOver.h"

#include "base/Log.h"
#include "config/AgentConfiguration.h"
#include "task/ConnectionWorker.h"
#include "task/GuiRequestEvent.h"

namespace {

class ConfigurationHandOverEvent : public GuiRequestEvent {
public:
    // The configuration sits in a slot shared by every copy, because Clone copies the event and a
    // unique_ptr alone cannot be copied.
    ConfigurationHandOverEvent(std::unique_ptr<AgentConfiguration> configuration, ConfigurationInstall installer)
        : held(std::make_shared<std::unique_ptr<AgentConfiguration>>(std::move(configuration))),
          install(std::move(installer))
    {
    }

    wxEvent* Clone() const override { return new ConfigurationHandOverEvent(*this); }

    void Execute() override
    {
        // Whichever copy runs first moves the configuration out and leaves the slot empty, so
        // install runs at most once.
        if (*held)
            install(std::move(*held));
    }

private:
    // Shared by the copies the queue makes; whichever runs takes the configuration.
    std::shared_ptr<std::unique_ptr<AgentConfiguration>> held;
    ConfigurationInstall install;
};

}  // namespace

void HandConfigurationOver(ConnectionWorker& worker, std::unique_ptr<AgentConfiguration> configuration,
                           const ConfigurationInstall& install)
{
    const ConfigurationHandOverEvent event(std::move(configuration), install);
    // A false return is taken as the task being gone: install never runs and the configuration
    // goes with the event.
    if (!worker.RequestPoster().PostGuiRequest(event))
        LogPrintf("The task is gone: the configuration is discarded\n");
}
