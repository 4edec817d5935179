// SPDX-License-Identifier: MIT
// One browser or standalone engine program of the configuration: the service it listens under
// and, while it runs, the process that watches it.
#pragma once

#include "config/TextMap.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class BrowserProcess;
class EnginePrograms;
class IpcAsyncRequest;
class SingleInstance;

class BrowserInstance {
public:
    // `key` is "default" for the browser and the configuration ID for a standalone engine.
    BrowserInstance(EnginePrograms& enginePrograms, const wxString& instanceKey);
    ~BrowserInstance();
    BrowserInstance(const BrowserInstance&) = delete;
    BrowserInstance& operator=(const BrowserInstance&) = delete;

    // Writes the settings files into `sessionDir` (those named in `substitutionList` with the
    // path variables replaced) and starts `arguments` (program first) with `env` over the
    // agent's environment; "$(session_dir)" in the arguments and in `env` is `sessionDir`.
    [[nodiscard]] bool StartProcess(const wxArrayString& arguments, const wxString& sessionDir,
                                    const TextMap& settings, const TextMap& settingsBase64, const TextMap& env,
                                    wxString& error, const wxArrayString& substitutionList = wxArrayString());
    // Starts the configuration's browser without a URL.
    [[nodiscard]] bool StartEmpty(wxString& error);

    // The program's yes or no; false without sending when it does not run.
    bool SendIpcCommand(const wxString& command, const wxString& argument);
    // The same without waiting: `answered` is called from the event loop unless the returned
    // request has been dropped first. Null, with nothing sent, when the program does not run.
    [[nodiscard]] std::unique_ptr<IpcAsyncRequest> SendIpcCommandAsync(const wxString& command,
                                                                       const wxString& argument,
                                                                       std::function<void(bool yes)> answered);
    // Sends without waiting; `answered` hears the program's yes or no from the event loop, or at
    // once (no) when the program does not run.
    void PostIpcCommand(const wxString& command, const wxString& argument, std::function<void(bool yes)> answered);
    // The same, but false with `answered` never called when the program does not run.
    bool TryPostIpcCommand(const wxString& command, const wxString& argument, std::function<void(bool yes)> answered);
    bool Kill();
    // A standalone engine's "OpenUrl"; no for the browser, which opens URLs for its workers.
    void OpenUrl(const wxString& url, std::function<void(bool yes)> answered);
    void OpenUrlForWorker(const wxString& configurationId, const TextMap& env, const wxString& url,
                          const wxString& requester, std::function<void(bool yes)> answered);

    bool IsRunning() const { return process != nullptr; }
    // The running program never answered a whole wait: later requests need not wait again.
    void MarkSilent() { silent = true; }
    bool Silent() const { return silent && IsRunning(); }
    // The program has ended, even if its watch has not reported it yet.
    bool HasEnded() const;
    // Makes the instance idle at once, before the watch reports the end.
    void ForgetEndedProcess();
    long Pid() const;
    const wxString& ServiceName() const { return serviceName; }
    const wxString& Key() const { return key; }

    // The process the last successful launch started.
    long LastLaunchedPid() const { return lastLaunched; }
    // Tells `ended` the exit code of the started process `pid` when it ends (not if the instance
    // goes first).
    void WhenEnded(long pid, std::function<void(int exitCode)> ended);

    // From the watching process, when the program has ended. Whatever this sets off must not
    // destroy the instance, whose process is still reporting.
    void ProcessEnded(BrowserProcess* ended, int exitCode);

private:
    // The channel to send `command` on, logged; null when the program does not run.
    [[nodiscard]] SingleInstance* ChannelFor(const wxString& command, const wxString& argument) const;
    [[nodiscard]] bool Launch(const wxArrayString& arguments, const TextMap& env, wxString& error);
    void SetProcess(BrowserProcess* current);

    EnginePrograms& programs;
    // The program that counts as this instance's, one of `launched`.
    BrowserProcess* process = nullptr;
    // Every process started for this instance whose end has not been seen when the next one
    // starts; a child that outlives the instance is left to the process-wide reaper.
    std::vector<std::unique_ptr<BrowserProcess>> launched;
    wxString key;
    wxString serviceName;
    bool silent = false;
    long lastLaunched = 0;
    std::map<long, std::function<void(int)>> endWatchers;
};
