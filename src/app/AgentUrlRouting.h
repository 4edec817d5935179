// SPDX-License-Identifier: MIT
// What the agent does for the commands other programs send it, until URL routing arrives:
// the browser can be brought up, and a URL is not opened yet (the log says so).
#pragma once

#include "engines/UrlRouting.h"

class AgentApp;

class AgentUrlRouting : public UrlRouting {
public:
    explicit AgentUrlRouting(AgentApp& app) : app_(app) {}

    bool OpenUrl(const OpenUrlRequest& request) override;
    // Starts the browser when it does not run, waits for it and asks it to show itself.
    bool OpenBrowser() override;
    bool HasOpenSessions() const override;
    void OnBrowserAck() override;

private:
    AgentApp& app_;
};
