// SPDX-License-Identifier: MIT
#include "engines/EnginePrograms.h"

#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/UrlPasswords.h"
#include "config/AgentConfiguration.h"
#include "config/DirectoryKinds.h"
#include "config/EngineConfig.h"
#include "config/SettingsFiles.h"
#include "engines/BrowserInstance.h"
#include "engines/HandOverWatch.h"
#include "engines/IpcFields.h"
#include "engines/IpcServiceNames.h"
#include "platform/child_process.h"

#include <wx/filename.h>
#include <wx/intl.h>


namespace {

// The one engine type the agent itself looks at.
constexpr char kMshtmlEngineType[] = "MSHTML";

bool IsMshtml(const TextMap& env)
{
    const auto type = env.find("TN_ENGINE_TYPE");
    return type != env.end() && type->second == kMshtmlEngineType;
}

// The user exec directory of the engine, created.
bool SessionDirectory(const EngineConfig& engine, wxString& dir, wxString& error)
{
    dir = ResolveDirectory(DirectoryKind::kUserExec, engine.id, true);
    return EnsureOwnDirectory(dir, error);
}

// A browser program that runs but never answered a whole wait: most likely a program that does
// not speak the agent's channel at all.
wxString SilentBrowserMessage(const AgentConfiguration& configuration)
{
    const wxString program =
        configuration.browserCommand.empty() ? wxString() : wxFileName(configuration.browserCommand[0]).GetFullName();
    return _("Could not communicate with browser. Did it fail to start?") + "\n\n" +
           wxString::Format(_("%s runs but never answered the agent. The program of a \"browser\" section must "
                              "speak the agent's inter-process channel; a browser that does not can run as an engine "
                              "of its own."),
                            program);
}

// The browser did not take a URL for one of its workers.
wxString NotOpenedMessage(const wxString& url)
{
    return wxString::Format(_("The browser did not open %s."), HideUrlPasswords(url));
}

// What a worker is sent besides the document's entries: its name, for the browser's window
// titles (a document entry of that name is left as it is). The separators of the payload stay
// out of it.
TextMap WorkerEnvironment(const EngineConfig& engine)
{
    TextMap env = engine.env;
    wxString name = engine.name;
    name.Replace(wxString(1, kUnitSeparator), " ");
    name.Replace(wxString(1, kRecordSeparator), " ");
    if (!name.empty())
        env.try_emplace(kEngineNameVariable, name);
    return env;
}

}  // namespace

void AddNoFrameMergingEntries(TextMap& env)
{
    for (const char* name : {"CV_MSHTML_PRIVATE_COOKIES", "CV_OPENURL_NEWWIN", "CV_OPENURL_NEWWORKER"})
        env[name] = "1";
}

EnginePrograms::EnginePrograms(std::shared_ptr<AgentConfiguration> agentConfiguration, SingleInstance* singleInstance)
    : configuration(std::move(agentConfiguration)), ipc(singleInstance)
{
}

EnginePrograms::~EnginePrograms()
{
    AbandonWaits();
    engineInstances.clear();
    instances.clear();
}

int EnginePrograms::RunningCount() const
{
    int running = 0;
    for (const auto& instance : instances)
        running += instance->IsRunning() ? 1 : 0;
    return running;
}

int EnginePrograms::OpenSessionCount() const
{
    int open = 0;
    for (const auto& [engine, instance] : engineInstances)
        open += instance->IsRunning() ? 1 : 0;
    return open;
}

// A program that speaks the channel is asked to end; one that does not (or refuses) gets SIGTERM.
// Whatever is left of any of them after the grace period, children included, gets SIGKILL.
void EnginePrograms::KillAll()
{
    std::vector<long> leaders;
    std::vector<long> toSignal;
    for (const auto& instance : instances) {
        if (!instance->IsRunning())
            continue;
        const long pid = instance->Pid();
        leaders.push_back(pid);
        if (!instance->Kill())
            toSignal.push_back(pid);
    }
    if (leaders.empty())
        return;
    LogPrintf("Ending %zu program(s): %zu did not take Kill and get SIGTERM, what is left SIGKILL", leaders.size(),
              toSignal.size());
    EndProcessGroups(leaders, toSignal, kKillGrace);
}

bool EnginePrograms::SendToBrowser(const wxString& command, const wxString& argument,
                                   std::function<void(bool yes)> answered)
{
    BrowserInstance* browser = configuration->hasBrowser ? FindInstance(kBrowserInstanceKey) : nullptr;
    return browser != nullptr && browser->TryPostIpcCommand(command, argument, std::move(answered));
}

BrowserInstance* EnginePrograms::FindInstance(const wxString& key) const
{
    for (const auto& instance : instances) {
        if (instance->Key() == key)
            return instance.get();
    }
    return nullptr;
}

BrowserInstance& EnginePrograms::AddInstance(const wxString& key)
{
    instances.push_back(std::make_unique<BrowserInstance>(*this, key));
    if (key == kBrowserInstanceKey)
        configuration->browserInstanceMade = true;
    return *instances.back();
}

bool EnginePrograms::GetBrowserInstance(BrowserInstance*& instance, bool& wasRunning, wxString& error)
{
    instance = FindInstance(kBrowserInstanceKey);
    if (instance == nullptr)
        instance = &AddInstance(kBrowserInstanceKey);
    wasRunning = instance->IsRunning();
    return wasRunning || instance->StartEmpty(error);
}

void EnginePrograms::WhenBrowserAnswers(BrowserInstance& instance, BrowserWaiter::Done done)
{
    if (instance.Silent()) {
        const wxString error = SilentBrowserMessage(*configuration);
        LogLine(error);
        done(BrowserWait::kGaveUp, error);
        return;
    }
    Wait& wait = waits[&instance];
    wait.waiting.push_back(std::move(done));
    if (wait.waiter != nullptr)
        return;
    wait.waiter = std::make_unique<BrowserWaiter>(
        instance, pingInterval,
        [this, &instance](BrowserWait outcome, const wxString& error) { BrowserWaitEnded(instance, outcome, error); });
}

void EnginePrograms::BrowserWaitEnded(BrowserInstance& instance, BrowserWait outcome, const wxString& error)
{
    // Whatever the requests do next (a new wait for a restarted browser, or the configuration
    // replaced), this object and the ended waiter stay until they have all been told.
    const std::shared_ptr<EnginePrograms> keep = shared_from_this();
    auto found = waits.find(&instance);
    if (found == waits.end())
        return;
    endedWaiter = std::move(found->second.waiter);
    std::vector<BrowserWaiter::Done> waiting = std::move(found->second.waiting);
    waits.erase(found);
    wxString reported = error;
    if (outcome == BrowserWait::kGaveUp && instance.IsRunning()) {
        instance.MarkSilent();
        reported = SilentBrowserMessage(*configuration);
    }
    if (outcome != BrowserWait::kAnswered)
        LogLine(reported);
    for (BrowserWaiter::Done& done : waiting)
        done(outcome, reported);
}

void EnginePrograms::AbandonWaits()
{
    waits.clear();
}

BrowserInstance* EnginePrograms::InstanceOf(const EngineConfig& engine) const
{
    const auto it = engineInstances.find(&engine);
    return it != engineInstances.end() ? it->second : nullptr;
}

void EnginePrograms::OpenUrlWithEngine(EngineConfig& engine, const EngineOpenRequest& request, EngineOpenDone done)
{
    if (configuration->hasBrowser && !engine.RunsOwnProgram()) {
        OpenInBrowser(engine, request, std::move(done));
        return;
    }
    LogPrintfWide("Open URL %s", HideUrlPasswords(request.url));
    OpenInOwnProgram(engine, request.url, std::move(done));
}

void EnginePrograms::OpenInBrowser(EngineConfig& engine, const EngineOpenRequest& request, EngineOpenDone done)
{
    LogPrintfWide("Open URL %s", HideUrlPasswords(request.url));
    BrowserInstance* browser = nullptr;
    bool wasRunning = false;
    wxString error;
    if (!GetBrowserInstance(browser, wasRunning, error)) {
        done(false, error);
        return;
    }
    engineInstances[&engine] = browser;
    if (!PrepareWorker(engine, request, error) || request.url.empty()) {
        done(error.empty(), error);
        return;
    }
    WhenBrowserAnswers(*browser, [this, keep = shared_from_this(), &engine, browser, request, wasRunning,
                                  done](BrowserWait outcome, const wxString& waitError) {
        if (outcome == BrowserWait::kAnswered) {
            browser->OpenUrlForWorker(engine.id, WorkerEnvironment(engine), request.url, request.requester,
                                      [url = request.url, done](bool opened) {
                                          done(opened, opened ? wxString() : NotOpenedMessage(url));
                                      });
            return;
        }
        // A browser that had been running and died is started once more; a fresh one is not.
        if (outcome == BrowserWait::kGone && wasRunning) {
            OpenInBrowser(engine, request, done);
            return;
        }
        done(false, waitError);
    });
}

// The engine's settings files, once, and the entries a caller that wants a window of its own
// gives an MSHTML engine.
bool EnginePrograms::PrepareWorker(EngineConfig& engine, const EngineOpenRequest& request, wxString& error)
{
    if (!engine.settingsWritten) {
        wxString sessionDir;
        if (!SessionDirectory(engine, sessionDir, error) ||
            !WriteSettingsFiles(error, engine.settings, sessionDir, engine.settingsBase64, engine.fileSubstitutionList))
            return false;
        engine.settingsWritten = true;
    }
    if (!request.url.empty() && request.noFrameMerging && IsMshtml(engine.env))
        AddNoFrameMergingEntries(engine.env);
    return true;
}

// A running program is asked first; one that is not running, or does not take the URL, is
// started with it.
void EnginePrograms::OpenInOwnProgram(EngineConfig& engine, const wxString& url, EngineOpenDone done)
{
    BrowserInstance*& instance = engineInstances[&engine];
    if (instance == nullptr)
        instance = &AddInstance(engine.id);
    BrowserInstance& program = *instance;
    // A program that runs and did not take the URL over the channel gets it through a second
    // start, whose outcome is watched.
    auto launch = [this, &engine, &program, url, done](bool secondStart) {
        wxString error;
        if (!LaunchOwnProgram(engine, program, url, error))
            done(false, error);
        else if (secondStart)
            WatchHandOver(engine, program, url, done);
        else
            done(true, wxString());
    };
    if (!program.IsRunning()) {
        launch(false);
        return;
    }
    program.OpenUrl(url, [keep = shared_from_this(), launch, done](bool taken) {
        if (taken)
            done(true, wxString());
        else
            launch(true);
    });
}

void EnginePrograms::WatchHandOver(const EngineConfig& engine, BrowserInstance& program, const wxString& url,
                                   EngineOpenDone done)
{
    std::erase_if(handOvers, [](const std::shared_ptr<HandOverWatch>& watch) { return watch->Finished(); });
    handOvers.push_back(HandOverWatch::Start(
        program, program.LastLaunchedPid(), [name = engine.name, url, done](bool handedOver, int exitCode) {
            if (handedOver)
                done(true, wxString());
            else
                done(false, wxString::Format(_("%s did not take %s: its second start ended with exit code %d."),
                                             name, HideUrlPasswords(url), exitCode));
        }));
}

bool EnginePrograms::LaunchOwnProgram(EngineConfig& engine, BrowserInstance& instance, const wxString& url,
                                      wxString& error)
{
    wxArrayString arguments = engine.command;
    if (!url.empty())
        arguments.push_back(url);
    const wxString sessionDir = ResolveDirectory(DirectoryKind::kUserExec, engine.id, true);
    // A program that does not take URLs over the channel gets the next one through a second
    // start, which its own single-instance handling forwards; the files it is running on are
    // left as it keeps them.
    const bool running = instance.IsRunning();
    const TextMap none;
    // The program and what it starts in turn (a browser's native messaging host) tell the agent
    // which engine they are; a document may name it otherwise.
    TextMap env = engine.env;
    env.try_emplace(kEngineIdVariable, engine.id);
    env.try_emplace(kEngineNameVariable, engine.name);
    if (!instance.StartProcess(arguments, sessionDir, running ? none : engine.settings,
                               running ? none : engine.settingsBase64, env, error, engine.fileSubstitutionList))
        return false;
    engine.settingsWritten = true;
    return true;
}
