// SPDX-License-Identifier: MIT
#include "EngineHost.h"

#include "AgentLink.h"

#include <cstdlib>

EngineHost::EngineHost(const HostOptions& options, const CommandLog& log, HostActions actions)
    : options_(options), log_(log), actions_(std::move(actions))
{
}

void EngineHost::Start()
{
    log_.Start(options_.arguments);
    if (!options_.startUrl.empty())
        actions_.openWindow(options_.name, options_.startUrl);
}

bool EngineHost::Ready() const
{
    return std::chrono::steady_clock::now() - started_ >= std::chrono::milliseconds(options_.readyAfterMs);
}

bool EngineHost::Handle(const std::string& topic, const std::string& data)
{
    log_.Command(topic, data);
    const bool answer = Answer(topic, data);
    if (options_.exitAfterFirst && !answeredOne_)
        actions_.later(actions_.exit);
    answeredOne_ = true;
    return answer;
}

bool EngineHost::Answer(const std::string& topic, const std::string& data)
{
    if (topic == "Ping")
        return Ready();
    if (topic == "OpenBrowser") {
        if (!options_.home.empty())
            actions_.openWindow(options_.name, options_.home);
        if (options_.acknowledge)
            actions_.later([this] { AcknowledgeBrowserOpen(); });
        return true;
    }
    if (topic == "OpenUrl") {
        actions_.openWindow(options_.name, data);
        return true;
    }
    if (topic == "OpenWorkerUrl") {
        const std::vector<std::string> fields = SplitRecords(data);
        actions_.openWindow(fields[0], fields.size() > 2 ? fields[2] : std::string());
        return true;
    }
    if (topic == "Kill") {
        actions_.later(actions_.exit);
        return true;
    }
    return topic == "DisplayError" || topic == "OpenUrlHandledWithoutYou";
}

void EngineHost::AcknowledgeBrowserOpen()
{
    const char* agent = std::getenv("TN_AGENT_IPC");
    if (agent != nullptr)
        (void)SendToAgent(agent, "OpenBrowserACK", "");
}
