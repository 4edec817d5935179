// SPDX-License-Identifier: MIT
// What the host does with each command of the agent. It answers at once; anything that needs
// the agent in turn (the acknowledgement of "OpenBrowser") or ends the host happens afterwards,
// from the event loop, when the answer has gone.
#pragma once

#include "CommandLog.h"
#include "HostOptions.h"

#include <chrono>
#include <functional>
#include <string>

struct HostActions {
    // Shows `url` in a window titled with `engine` (does nothing without windows).
    std::function<void(const std::string& engine, const std::string& url)> openWindow;
    // Runs `work` from the event loop, after the current request has been answered.
    std::function<void(std::function<void()> work)> later;
    std::function<void()> exit;
};

class EngineHost {
public:
    EngineHost(const HostOptions& options, const CommandLog& log, HostActions actions);

    // The start: logs the arguments and opens a URL given as the last argument.
    void Start();
    bool Handle(const std::string& topic, const std::string& data);

private:
    bool Ready() const;
    bool Answer(const std::string& topic, const std::string& data);
    void AcknowledgeBrowserOpen();

    const HostOptions& options_;
    const CommandLog& log_;
    HostActions actions_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    bool answeredOne_ = false;
};
