// SPDX-License-Identifier: MIT
// The running browser and engine programs of one configuration: starting them, waiting for the
// browser, handing URLs to engines and stopping them all. It shares its configuration, and a
// request still waiting for the browser shares it in turn: a configuration replaced meanwhile
// stays whole until the last such request has ended.
#pragma once

#include "config/TextMap.h"
#include "engines/BrowserWaiter.h"

#include <wx/string.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class AgentConfiguration;
class BrowserInstance;
class HandOverWatch;
class EngineConfig;
class SingleInstance;

// A URL for an engine, with who asked for it.
struct EngineOpenRequest {
    wxString url;        // empty: only start the browser and prepare the engine
    wxString requester;  // the browser-side caller, may be empty
    bool noFrameMerging = false;
};

// The outcome of handing a URL to an engine, told once: at once, or when the browser has been
// waited for.
using EngineOpenDone = std::function<void(bool opened, const wxString& error)>;

class EnginePrograms : public std::enable_shared_from_this<EnginePrograms> {
public:
    // `ipc` may be null: programs then start without the agent's address and cannot be spoken to.
    EnginePrograms(std::shared_ptr<AgentConfiguration> agentConfiguration, SingleInstance* singleInstance);
    ~EnginePrograms();
    EnginePrograms(const EnginePrograms&) = delete;
    EnginePrograms& operator=(const EnginePrograms&) = delete;

    AgentConfiguration& Configuration() const { return *configuration; }
    SingleInstance* Ipc() const { return ipc; }

    // How long KillAll lets programs end on their own before it kills what is left.
    static constexpr std::chrono::milliseconds kKillGrace{3000};

    int RunningCount() const;
    // The engines whose program runs: three engines open in one browser are three sessions, a
    // browser with no engine open is none.
    int OpenSessionCount() const;
    // Ends every running program and whatever it started; blocks for at most kKillGrace.
    void KillAll();
    // To the browser (the first instance) when the configuration has one, without waiting: false
    // when there is no browser to send to, else `answered` (may be empty) hears its answer later.
    bool SendToBrowser(const wxString& command, const wxString& argument, std::function<void(bool yes)> answered = {});
    // The browser's instance, started when it did not run; `wasRunning` tells which.
    [[nodiscard]] bool GetBrowserInstance(BrowserInstance*& instance, bool& wasRunning, wxString& error);
    // Tells `done` from the event loop when the browser answers "Ping", gives up or ends. Requests
    // for the same browser share one wait.
    void WhenBrowserAnswers(BrowserInstance& instance, BrowserWaiter::Done done);
    // Hands the URL to `engine`: to its worker in the browser, or to its own program, starting
    // either when needed.
    void OpenUrlWithEngine(EngineConfig& engine, const EngineOpenRequest& request, EngineOpenDone done);
    // Drops every wait without telling anybody (the agent is going away).
    void AbandonWaits();

    // The instance `engine` last used, or null.
    BrowserInstance* InstanceOf(const EngineConfig& engine) const;
    const std::vector<std::unique_ptr<BrowserInstance>>& Instances() const { return instances; }

    // Tests shorten the wait.
    void SetPingInterval(std::chrono::milliseconds interval) { pingInterval = interval; }

private:
    BrowserInstance& AddInstance(const wxString& key);
    [[nodiscard]] BrowserInstance* FindInstance(const wxString& key) const;
    void OpenInBrowser(EngineConfig& engine, const EngineOpenRequest& request, EngineOpenDone done);
    [[nodiscard]] bool PrepareWorker(EngineConfig& engine, const EngineOpenRequest& request, wxString& error);
    void OpenInOwnProgram(EngineConfig& engine, const wxString& url, EngineOpenDone done);
    void WatchHandOver(const EngineConfig& engine, BrowserInstance& program, const wxString& url, EngineOpenDone done);
    [[nodiscard]] bool LaunchOwnProgram(EngineConfig& engine, BrowserInstance& instance, const wxString& url,
                                        wxString& error);
    void BrowserWaitEnded(BrowserInstance& instance, BrowserWait outcome, const wxString& error);

    std::shared_ptr<AgentConfiguration> configuration;
    SingleInstance* ipc;
    std::vector<std::unique_ptr<BrowserInstance>> instances;
    std::map<const EngineConfig*, BrowserInstance*> engineInstances;
    std::chrono::milliseconds pingInterval = BrowserWaiter::kPingInterval;
    // One wait per browser instance, with the requests that joined it.
    struct Wait {
        std::unique_ptr<BrowserWaiter> waiter;
        std::vector<BrowserWaiter::Done> waiting;
    };
    std::map<const BrowserInstance*, Wait> waits;
    // The waiter that ended last: it is still on the stack while its requests hear the outcome.
    std::unique_ptr<BrowserWaiter> endedWaiter;
    // Second starts of programs that do not speak the channel, until each has shown its outcome.
    std::vector<std::shared_ptr<HandOverWatch>> handOvers;
};

// Entries an MSHTML engine gets when its request comes from a caller that wants a window of
// its own; they stay in its environment from then on.
void AddNoFrameMergingEntries(TextMap& env);
