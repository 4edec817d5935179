// SPDX-License-Identifier: MIT
#include "task/ConfigurationHandOver.h"

#include "app/Log.h"
#include "config/KwConfiguration.h"
#include "task/CKwExecEvent.h"
#include "task/CKwTaskThread.h"

namespace {

class ConfigurationHandOverEvent : public CKwExecEvent {
public:
    ConfigurationHandOverEvent(std::unique_ptr<KwConfiguration> configuration, ConfigurationInstall install)
        : held(std::make_shared<std::unique_ptr<KwConfiguration>>(std::move(configuration))),
          install(std::move(install))
    {
    }

    wxEvent* Clone() const override { return new ConfigurationHandOverEvent(*this); }

    void Execute() override
    {
        if (*held)
            install(std::move(*held));
    }

private:
    // Shared by the copies the queue makes; whichever runs takes the configuration.
    std::shared_ptr<std::unique_ptr<KwConfiguration>> held;
    ConfigurationInstall install;
};

}  // namespace

void HandConfigurationOver(CKwTaskThread& worker, std::unique_ptr<KwConfiguration> configuration,
                           const ConfigurationInstall& install)
{
    const ConfigurationHandOverEvent event(std::move(configuration), install);
    if (!worker.RequestPoster().PostExecEvent(event))
        LogPrintf("The task is gone: the configuration is discarded\n");
}
