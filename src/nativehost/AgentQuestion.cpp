// SPDX-License-Identifier: MIT
#include "nativehost/AgentQuestion.h"

#include "engines/AgentEngines.h"
#include "engines/IpcFields.h"
#include "engines/IpcRequest.h"
#include "engines/IpcServiceNames.h"
#include "platform/private_directory.h"

#include <wx/filename.h>
#include <wx/utils.h>

wxString AgentSocketPath()
{
    wxString path;
    if (wxGetEnv("TN_AGENT_IPC", &path) && !path.empty())
        return path;
    return RuntimeDirectoryPath(InstanceLockDirectory()) + "/" + AgentInstanceName(LoginName()) + kSocketSuffix;
}

bool AskAgentToTake(const wxString& socketPath, const wxString& engineId, const wxString& url)
{
    // Another user could have put a socket there; nothing is sent into it. A missing directory
    // means no agent runs, and is left for the agent to make.
    const wxString directory = wxFileName(socketPath).GetPath();
    wxString problem;
    if (!wxFileName::DirExists(directory) || !PreparePrivateDirectory(directory, problem))
        return false;
    return ExchangeIpcRequest(socketPath, "BrowserHook", JoinFields({"engine-navigation", engineId, url})).Yes();
}
