// SPDX-License-Identifier: MIT
// What the host does with each command of the agent. It answers at once; anything that needs
// the agent in turn (the acknowledgement of "OpenBrowser") or ends the host happens afterwards,
// from the event loop, when the answer has gone.
#pragma once

#include "CommandLog.h"
#include "HostOptions.h"
#include "NavigationRouter.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>

// What the host does to its windows; each does nothing in a host without windows.
struct HostActions {
    // Opens window `number` on `url`, titled with `name`.
    std::function<void(int number, const std::string& name, const std::string& url)> openWindow;
    std::function<void(int number, const std::string& url)> navigate;
    std::function<void(int number, const std::string& message)> showError;
    // Closes the window unless it shows a page.
    std::function<void(int number)> closeIfBlank;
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

    // From the windows: a top-level navigation, true when it goes on; one to a new window,
    // which is made (or not) once the agent has decided; a window the user closed.
    bool Navigating(int window, const std::string& current, const std::string& url);
    void NewWindow(int opener, const std::string& url);
    void WindowClosed(int window);

private:
    bool Ready() const;
    bool Answer(const std::string& topic, const std::string& data);
    void OpenOwnWindow(const std::string& url);
    void Apply(const std::vector<WindowAction>& actions, const std::string& message = std::string());
    std::string WindowName(const std::string& engine) const;
    void AskAgent(const std::string& request);
    void AcknowledgeBrowserOpen();

    const HostOptions& options_;
    const CommandLog& log_;
    HostActions actions_;
    NavigationRouter router_;
    // Worker engines' names by configuration ID, as the agent last sent them.
    std::map<std::string, std::string> engineNames_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    bool answeredOne_ = false;
};
