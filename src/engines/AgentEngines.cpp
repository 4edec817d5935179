// SPDX-License-Identifier: MIT
#include "engines/AgentEngines.h"

#include "base/Log.h"
#include "base/ProductIdentity.h"
#include "engines/IpcServiceNames.h"
#include "platform/user_dirs.h"
#include "settings/AgentPaths.h"

AgentEngines::~AgentEngines()
{
    TearDown();
}

wxString InstanceLockDirectory()
{
    AgentPaths& paths = AgentPaths::Get();
    return paths.Mode() == AgentPaths::kPortable ? paths.DataDir() : UserDataDirFor(kProductName);
}

void AgentEngines::CreateService(UrlRouting& routing)
{
    const wxString lockDirectory = InstanceLockDirectory();
    ipc_.CreateService({lockDirectory, RuntimeDirectoryPath(lockDirectory), LoginName()}, routing);
}

bool AgentEngines::ForwardIfAnotherRunning(const wxString& session, const wxString& url, const wxString& browserHook)
{
    if (!ipc_.AnotherInstanceRunning())
        return false;
    LogPrintf("forwarding cmdline");
    (void)ipc_.ForwardCommandLine(session, url, browserHook);
    return true;
}

void AgentEngines::ConfigurationChanged(AgentConfiguration* configuration)
{
    programs_.reset();
    if (configuration != nullptr)
        programs_ = std::make_unique<EnginePrograms>(*configuration, &ipc_);
}

void AgentEngines::KillAll()
{
    if (programs_)
        programs_->KillAll();
}

void AgentEngines::TearDown()
{
    programs_.reset();
    ipc_.TearDown();
}
