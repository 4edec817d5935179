// SPDX-License-Identifier: MIT
#include "engines/BrowserInstance.h"

#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/UrlPasswords.h"
#include "config/AgentConfiguration.h"
#include "config/DirectoryKinds.h"
#include "config/PathVariables.h"
#include "config/SettingsFiles.h"
#include "engines/BrowserProcess.h"
#include "engines/ChildEnvironment.h"
#include "engines/EnginePrograms.h"
#include "engines/IpcFields.h"
#include "engines/IpcServiceNames.h"
#include "engines/IpcAsyncRequest.h"
#include "engines/SingleInstance.h"
#include "platform/child_process.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A URL's password never reaches the log through a command line.
wxArrayString ForTheLog(const wxArrayString& arguments)
{
    // Each argument is copied with its URL passwords hidden; the real arguments are never changed.
    wxArrayString shown;
    for (const wxString& argument : arguments)
        shown.push_back(HideUrlPasswords(argument));
    return shown;
}

std::vector<std::string> EnvironmentEntries(const wxEnvVariableHashMap& environment)
{
    std::vector<std::string> entries;
    // Each entry becomes one "NAME=value" UTF-8 string in the form StartChild takes.
    for (const auto& [name, value] : environment)
        entries.push_back((name + "=" + value).utf8_string());
    return entries;
}

}  // namespace

BrowserInstance::BrowserInstance(EnginePrograms& enginePrograms, const wxString& instanceKey)
    : programs(enginePrograms), key(instanceKey)
{
    const SingleInstance* ipc = enginePrograms.Ipc();
    // Without an agent service, the name is built from the login name and the key, so it still
    // matches what the program listens under.
    serviceName = ipc != nullptr ? ipc->ProgramService(key) : ProgramServiceName(LoginName(), key);
}

BrowserInstance::~BrowserInstance() = default;

bool BrowserInstance::StartProcess(const wxArrayString& arguments, const wxString& sessionDir,
                                   const TextMap& settings, const TextMap& settingsBase64, const TextMap& env,
                                   wxString& error, const wxArrayString& substitutionList)
{
    LogPrintf("KwBrowserInstance::StartProcess");
    // Each step stops at its first failure and leaves its reason in `error`, so nothing is
    // launched into a session directory that could not be prepared.
    if (!EnsureOwnDirectory(sessionDir, error))
        return false;
    if (!WriteSettingsFiles(error, settings, sessionDir, settingsBase64, substitutionList))
        return false;
    // Copies are expanded so the configuration's own arguments and environment keep their
    // "$(session_dir)" placeholders for later starts.
    wxArrayString expandedArguments = arguments;
    for (wxString& argument : expandedArguments)
        SubstituteVariables(argument, sessionDir);
    TextMap expandedEnv = env;
    for (auto& [name, value] : expandedEnv)
        SubstituteVariables(value, sessionDir);
    return Launch(expandedArguments, expandedEnv, error);
}

bool BrowserInstance::Launch(const wxArrayString& arguments, const TextMap& env, wxString& error)
{
    TextMap entries = env;
    if (const SingleInstance* ipc = programs.Ipc()) {
        // The child learns the agent's service name and runtime directory through these two
        // variables. They are set over any entry of the same name in `env`.
        entries["TN_AGENT_IPC"] = ipc->ServiceName();
        entries["CORVANE_IPC_DIR"] = ipc->RuntimeDirectory();
    }
    wxEnvVariableHashMap childEnv;
    // The environment is checked before the arguments, so a bad variable name is reported even
    // when there is nothing to run.
    if (!BuildChildEnvironment(entries, childEnv, error))
        return false;
    if (arguments.empty()) {
        error = _("Unable to start new browser process");
        LogLine(error);
        return false;
    }
    // Only the copy with hidden passwords is logged; `argv` below is built from the real
    // arguments.
    const wxString shown = BuildCommandLine(ForTheLog(arguments));
    LogPrintfWide("Launching cmd %s\n", shown);
    // Each argument reaches the program as it is: no shell and no splitting of a command line.
    std::vector<std::string> argv;
    for (const wxString& argument : arguments)
        argv.push_back(argument.utf8_string());
    const StartedChild started = StartChild(argv, EnvironmentEntries(childEnv));
    LogPrintf("pid: %ld\n", started.pid);
    // A pid below 1 means the start failed. The reason from StartChild goes only to the log, while
    // the caller gets a general message.
    if (started.pid < 1) {
        LogPrintf("Cannot execute %s: %s", argv.front().c_str(), started.failure.c_str());
        error = _("Unable to start new browser process");
        LogLine(error);
        return false;
    }
    // Pruning comes only after a successful start. IsDone stays false while a process is still
    // reporting its end, so a process inside ProcessEnded is never destroyed here.
    std::erase_if(launched, [](const auto& earlier) { return earlier->IsDone(); });
    launched.push_back(std::make_unique<BrowserProcess>(this, started.pid));
    lastLaunched = started.pid;
    // A second launch while a process still counts leaves that earlier one as the instance's
    // process. Only lastLaunched records the new pid.
    if (process == nullptr)
        SetProcess(launched.back().get());
    return true;
}

bool BrowserInstance::StartEmpty(wxString& error)
{
    LogPrintf("KwBrowserInstance::StartEmpty");
    const AgentConfiguration& configuration = programs.Configuration();
    // This refuses when no browser is configured or one already counts as running; the message is
    // not translated.
    if (!configuration.hasBrowser || IsRunning()) {
        error = "Unexpected browser start attempt";
        return false;
    }
    return StartProcess(configuration.browserCommand, BrowserSessionDirectory(true),
                        configuration.browserSettings, configuration.browserSettingsBase64, configuration.browserEnv,
                        error);
}

SingleInstance* BrowserInstance::ChannelFor(const wxString& command, const wxString& argument) const
{
    // All three senders log under the name SendIpcCommand, with the argument's URL passwords
    // hidden.
    LogPrintfWide("KwBrowserInstance::SendIpcCommand %s %s", command, HideUrlPasswords(argument));
    SingleInstance* ipc = programs.Ipc();
    if (!IsRunning() || ipc == nullptr) {
        LogPrintf("No proc or no single checker");
        return nullptr;
    }
    return ipc;
}

bool BrowserInstance::SendIpcCommand(const wxString& command, const wxString& argument)
{
    SingleInstance* ipc = ChannelFor(command, argument);
    // When ChannelFor gives null, this answers false without sending anything.
    return ipc != nullptr && ipc->Execute(command, argument, serviceName);
}

std::unique_ptr<IpcAsyncRequest> BrowserInstance::SendIpcCommandAsync(const wxString& command,
                                                                      const wxString& argument,
                                                                      std::function<void(bool yes)> answered)
{
    SingleInstance* ipc = ChannelFor(command, argument);
    // Null here means nothing was sent, and `answered` will not be called.
    return ipc == nullptr ? nullptr : ipc->ExecuteAsync(command, argument, serviceName, std::move(answered));
}

bool BrowserInstance::TryPostIpcCommand(const wxString& command, const wxString& argument,
                                        std::function<void(bool yes)> answered)
{
    SingleInstance* ipc = ChannelFor(command, argument);
    if (ipc == nullptr)
        return false;
    // Post returns without waiting; the program's answer reaches `answered` later from the event
    // loop.
    ipc->Post(command, argument, serviceName, std::move(answered));
    return true;
}

void BrowserInstance::PostIpcCommand(const wxString& command, const wxString& argument,
                                     std::function<void(bool yes)> answered)
{
    // TryPostIpcCommand receives its own copy of `answered`, so the local one can still be called
    // with false when nothing was sent.
    if (!TryPostIpcCommand(command, argument, answered) && answered)
        answered(false);
}

bool BrowserInstance::Kill()
{
    return SendIpcCommand("Kill", wxString());
}

void BrowserInstance::OpenUrl(const wxString& url, std::function<void(bool yes)> answered)
{
    // The browser's own key refuses at once, so `answered` must not be empty here; it is called
    // without a check.
    if (key == kBrowserInstanceKey) {
        answered(false);
        return;
    }
    PostIpcCommand("OpenUrl", url, std::move(answered));
}

void BrowserInstance::OpenUrlForWorker(const wxString& configurationId, const TextMap& env, const wxString& url,
                                       const wxString& requester, std::function<void(bool yes)> answered)
{
    LogPrintfWide("OpenUrlForWorker : %s, %s", configurationId, HideUrlPasswords(url));
    std::vector<wxString> entries;
    for (const auto& [name, value] : env) {
        LogPrintfWide("%s = '%s'\n", name, value);
        entries.push_back(name + "=" + value);
    }
    // Fields are the configuration ID, the environment entries joined by kUnitSeparator, the URL,
    // and the requester only when it is not empty. For example, env {A:1, B:2} gives "A=1", the
    // separator, then "B=2" as the second field.
    std::vector<wxString> fields = {configurationId, JoinFields(entries, kUnitSeparator), url};
    if (!requester.empty())
        fields.push_back(requester);
    PostIpcCommand("OpenWorkerUrl", JoinFields(fields), std::move(answered));
}

bool BrowserInstance::HasEnded() const
{
    // This asks the child directly by pid, so it can report true before the watch has reported the
    // end.
    return process == nullptr || ChildHasEnded(process->Pid());
}

void BrowserInstance::ForgetEndedProcess()
{
    if (process == nullptr)
        return;
    // The process object stays until the watch reports the end; it no longer counts.
    process->Detach();
    // The detached process object stays in `launched` until it is done and a later launch prunes
    // it.
    SetProcess(nullptr);
}

long BrowserInstance::Pid() const
{
    return process != nullptr ? process->Pid() : 0;
}

void BrowserInstance::WhenEnded(long pid, std::function<void(int exitCode)> ended)
{
    // There is one callback per pid, so a second call for the same pid replaces the first.
    endWatchers[pid] = std::move(ended);
}

void BrowserInstance::ProcessEnded(BrowserProcess* ended, int exitCode)
{
    // `ended` is still running its own report: it goes when the next process starts.
    if (process == ended)
        SetProcess(nullptr);
    // The lookup uses the ended process's own pid, which may belong to an earlier launch rather
    // than the current one.
    const auto watcher = endWatchers.find(ended->Pid());
    if (watcher == endWatchers.end())
        return;
    // The callback is taken out and erased before it runs, so it can register a new watcher
    // without touching the map entry being used.
    const std::function<void(int)> tell = std::move(watcher->second);
    endWatchers.erase(watcher);
    tell(exitCode);
}

void BrowserInstance::SetProcess(BrowserProcess* current)
{
    process = current;
    // Each change of process clears `silent`, so a newly started program gets waited on again.
    silent = false;
}
