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
#include "engines/IpcServiceNames.h"

#include <wx/intl.h>

#include <thread>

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
    return EnsureDirectory(dir, error);
}

}  // namespace

void AddNoFrameMergingEntries(TextMap& env)
{
    for (const char* name : {"CV_MSHTML_PRIVATE_COOKIES", "CV_OPENURL_NEWWIN", "CV_OPENURL_NEWWORKER"})
        env[name] = "1";
}

EnginePrograms::EnginePrograms(AgentConfiguration& agentConfiguration, SingleInstance* singleInstance)
    : configuration(agentConfiguration), ipc(singleInstance)
{
}

EnginePrograms::~EnginePrograms()
{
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

void EnginePrograms::KillAll()
{
    for (const auto& instance : instances) {
        if (instance->IsRunning())
            (void)instance->Kill();
    }
}

bool EnginePrograms::SendToBrowser(const wxString& command, const wxString& argument)
{
    if (!configuration.hasBrowser || instances.empty())
        return false;
    return instances.front()->SendIpcCommand(command, argument);
}

BrowserInstance& EnginePrograms::AddInstance(const wxString& key)
{
    instances.push_back(std::make_unique<BrowserInstance>(*this, key));
    if (key == kBrowserInstanceKey)
        configuration.browserInstanceMade = true;
    return *instances.back();
}

bool EnginePrograms::GetBrowserInstance(BrowserInstance*& instance, bool& wasRunning, wxString& error)
{
    instance = instances.empty() ? &AddInstance(kBrowserInstanceKey) : instances.front().get();
    wasRunning = instance->IsRunning();
    return wasRunning || instance->StartEmpty(error);
}

BrowserWait EnginePrograms::WaitForBrowser(BrowserInstance& instance, wxString& error)
{
    for (int attempt = 0; attempt < kPingAttempts; ++attempt) {
        std::this_thread::sleep_for(pingInterval);
        // A "Ping" queued behind another request counts as answered.
        if (instance.SendIpcCommand("Ping", wxString()))
            return BrowserWait::kAnswered;
        if (instance.HasEnded()) {
            instance.ForgetEndedProcess();
            error = _("The browser ended before it could be reached.");
            return BrowserWait::kGone;
        }
    }
    error = _("Could not communicate with browser. Did it fail to start?");
    return BrowserWait::kGaveUp;
}

BrowserInstance* EnginePrograms::InstanceOf(const EngineConfig& engine) const
{
    const auto it = engineInstances.find(&engine);
    return it != engineInstances.end() ? it->second : nullptr;
}

bool EnginePrograms::OpenUrlWithEngine(EngineConfig& engine, const wxString& url, const wxString& requester,
                                       wxString& error, bool noFrameMerging)
{
    if (configuration.hasBrowser)
        return OpenInBrowser(engine, url, requester, error, noFrameMerging);
    LogPrintfWide("Open URL %s", HideUrlPasswords(url));
    return OpenInOwnProgram(engine, url, error);
}

bool EnginePrograms::OpenInBrowser(EngineConfig& engine, const wxString& url, const wxString& requester,
                                   wxString& error, bool noFrameMerging)
{
    for (;;) {
        LogPrintfWide("Open URL %s", HideUrlPasswords(url));
        BrowserInstance* browser = nullptr;
        bool wasRunning = false;
        if (!GetBrowserInstance(browser, wasRunning, error))
            return false;
        engineInstances[&engine] = browser;
        if (!engine.settingsWritten) {
            wxString sessionDir;
            if (!SessionDirectory(engine, sessionDir, error) ||
                !WriteSettingsFiles(error, engine.settings, sessionDir, engine.settingsBase64,
                                    engine.fileSubstitutionList))
                return false;
            engine.settingsWritten = true;
        }
        if (url.empty())
            return true;
        if (noFrameMerging && IsMshtml(engine.env))
            AddNoFrameMergingEntries(engine.env);
        const BrowserWait wait = WaitForBrowser(*browser, error);
        if (wait == BrowserWait::kAnswered)
            return browser->OpenUrlForWorker(engine.id, engine.env, url, requester);
        LogLine(error);
        // A browser that had been running and died is started once more; a fresh one is not.
        if (wait != BrowserWait::kGone || !wasRunning)
            return false;
    }
}

bool EnginePrograms::OpenInOwnProgram(EngineConfig& engine, const wxString& url, wxString& error)
{
    BrowserInstance*& instance = engineInstances[&engine];
    if (instance == nullptr)
        instance = &AddInstance(engine.id);
    if (instance->IsRunning() && instance->OpenUrl(url))
        return true;
    wxArrayString arguments = engine.command;
    if (!url.empty())
        arguments.push_back(url);
    const wxString sessionDir = ResolveDirectory(DirectoryKind::kUserExec, engine.id, true);
    if (!instance->StartProcess(arguments, sessionDir, engine.settings, engine.settingsBase64, engine.env, error))
        return false;
    engine.settingsWritten = true;
    return true;
}
