// SPDX-License-Identifier: MIT
// corvane-native-host: started by an engine's browser for its extension, with the browser's
// environment, which names the engine (TN_ENGINE_ID) and the agent's socket.
#include "engines/IpcServiceNames.h"
#include "nativehost/AgentQuestion.h"
#include "nativehost/EngineNavigationHost.h"

#include <wx/init.h>

#include <cstdlib>
#include <iostream>

int main()
{
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::cerr << "corvane-native-host: cannot initialise the toolkit" << std::endl;
        return 1;
    }
    const char* engineId = std::getenv(kEngineIdVariable);
    const wxString socketPath = AgentSocketPath();
    EngineNavigationHost host(engineId != nullptr ? engineId : "",
                              [&socketPath](const std::string& engine, const std::string& url) {
                                  return AskAgentToTake(socketPath, wxString::FromUTF8(engine),
                                                        wxString::FromUTF8(url));
                              });
    return host.Run(std::cin, std::cout, std::cerr);
}
