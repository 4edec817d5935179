// SPDX-License-Identifier: MIT
// The running browser and engine programs of one configuration: starting them, waiting for the
// browser, handing URLs to engines and stopping them all. Lives as long as its configuration and
// keeps the configuration's count of running programs.
#pragma once

#include "config/TextMap.h"

#include <wx/string.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

class AgentConfiguration;
class BrowserInstance;
class EngineConfig;
class SingleInstance;

enum class BrowserWait {
    kAnswered = 0,
    kGaveUp = 1,
    kGone = 2,  // the program ended while the agent waited for it
};

class EnginePrograms {
public:
    // Waiting for a freshly started browser: a "Ping" after every interval, this many times.
    static constexpr int kPingAttempts = 600;
    static constexpr std::chrono::milliseconds kPingInterval{50};

    // `ipc` may be null: programs then start without the agent's address and cannot be spoken to.
    EnginePrograms(AgentConfiguration& agentConfiguration, SingleInstance* singleInstance);
    ~EnginePrograms();
    EnginePrograms(const EnginePrograms&) = delete;
    EnginePrograms& operator=(const EnginePrograms&) = delete;

    AgentConfiguration& Configuration() const { return configuration; }
    SingleInstance* Ipc() const { return ipc; }

    int RunningCount() const;
    // The engines whose program runs: three engines open in one browser are three sessions, a
    // browser with no engine open is none.
    int OpenSessionCount() const;
    void KillAll();
    // To the browser (the first instance) when the configuration has one.
    bool SendToBrowser(const wxString& command, const wxString& argument);
    // The browser's instance, started when it did not run; `wasRunning` tells which.
    [[nodiscard]] bool GetBrowserInstance(BrowserInstance*& instance, bool& wasRunning, wxString& error);
    // Blocks the calling thread until the browser answers "Ping", gives up or ends.
    BrowserWait WaitForBrowser(BrowserInstance& instance, wxString& error);
    // Hands `url` to `engine`: to its worker in the browser, or to its own program, starting
    // either when needed. An empty URL only starts the browser.
    [[nodiscard]] bool OpenUrlWithEngine(EngineConfig& engine, const wxString& url, const wxString& requester,
                                         wxString& error, bool noFrameMerging);

    // The instance `engine` last used, or null.
    BrowserInstance* InstanceOf(const EngineConfig& engine) const;
    const std::vector<std::unique_ptr<BrowserInstance>>& Instances() const { return instances; }

    // Tests shorten the wait.
    void SetPingInterval(std::chrono::milliseconds interval) { pingInterval = interval; }

private:
    BrowserInstance& AddInstance(const wxString& key);
    [[nodiscard]] bool OpenInBrowser(EngineConfig& engine, const wxString& url, const wxString& requester,
                                     wxString& error, bool noFrameMerging);
    [[nodiscard]] bool OpenInOwnProgram(EngineConfig& engine, const wxString& url, wxString& error);

    AgentConfiguration& configuration;
    SingleInstance* ipc;
    std::vector<std::unique_ptr<BrowserInstance>> instances;
    std::map<const EngineConfig*, BrowserInstance*> engineInstances;
    std::chrono::milliseconds pingInterval = kPingInterval;
};

// Entries an MSHTML engine gets when its request comes from a caller that wants a window of
// its own; they stay in its environment from then on.
void AddNoFrameMergingEntries(TextMap& env);
