// SPDX-License-Identifier: MIT
#include "engines/AgentEngines.h"

#include "base/Log.h"
#include "base/ProductIdentity.h"
#include "engines/IpcServiceNames.h"
#include "platform/user_dirs.h"
#include "settings/AgentPaths.h"

AgentEngines::~AgentEngines()
{
    // The destructor runs TearDown, so waits held by current and replaced programs are abandoned
    // and the service is torn down even when the application never called it.
    TearDown();
}

wxString InstanceLockDirectory()
{
    AgentPaths& paths = AgentPaths::Get();
    // In portable mode the lock sits in the portable data directory. Otherwise it sits in the user
    // data directory named by kProductName, so it does not depend on the application name start-up
    // may still change.
    return paths.Mode() == AgentPaths::kPortable ? paths.DataDir() : UserDataDirFor(kProductName);
}

void AgentEngines::CreateService(UrlRouting& routing)
{
    const wxString lockDirectory = InstanceLockDirectory();
    // The runtime directory is derived from the lock directory, so every agent that uses one lock
    // directory also finds the other's runtime directory.
    ipc.CreateService({lockDirectory, RuntimeDirectoryPath(lockDirectory), LoginName()}, routing);
}

bool AgentEngines::ForwardIfAnotherRunning(const wxString& session, const wxString& url, const wxString& browserHook,
                                           HandOver* handOver)
{
    if (!ipc.AnotherInstanceRunning())
        return false;
    LogPrintf("forwarding cmdline");
    const HandOver outcome = ipc.ForwardCommandLine(session, url, browserHook);
    if (handOver != nullptr)
        *handOver = outcome;
    return true;
}

void AgentEngines::ConfigurationChanged(std::shared_ptr<AgentConfiguration> configuration)
{
    // Expired entries are pruned on each change, so the list holds only programs that some request
    // still keeps alive.
    std::erase_if(replaced, [](const std::weak_ptr<EnginePrograms>& held) { return held.expired(); });
    // The previous programs are held only weakly: requests that own them keep them alive, and
    // TearDown can still reach them.
    if (programs != nullptr)
        replaced.push_back(programs);
    programs.reset();
    // With a null configuration, programs stays null, so Programs() gives null and both counts
    // give 0.
    if (configuration != nullptr)
        programs = std::make_shared<EnginePrograms>(std::move(configuration), &ipc);
}

void AgentEngines::KillAll()
{
    if (programs)
        programs->KillAll();
}

void AgentEngines::TearDown()
{
    for (const std::weak_ptr<EnginePrograms>& held : replaced) {
        // Only replaced programs that some request still holds are told to stop their waits.
        if (const std::shared_ptr<EnginePrograms> still = held.lock())
            still->AbandonWaits();
    }
    replaced.clear();
    if (programs != nullptr)
        programs->AbandonWaits();
    programs.reset();
    // The service goes last, after every program that could still be waiting on it has abandoned
    // its waits.
    ipc.TearDown();
}
