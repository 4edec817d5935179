// SPDX-License-Identifier: MIT
// What URL routing needs of the application that holds it.
#pragma once

#include "engines/EnginePrograms.h"
#include "engines/RouteDecision.h"

#include <wx/string.h>

class AgentConfiguration;
class EngineConfig;

// A package retrieval that carries a request along; when it ends, the request is tried again.
struct OpenRunRequest {
    wxString url;
    wxString configurationId;
    wxString requester;
    bool onlyExtract = false;
    bool displayError = false;
    bool openBrowser = false;
};

class RoutingHost {
public:
    virtual ~RoutingHost() = default;
    virtual AgentConfiguration* Configuration() const = 0;
    // The running programs of the configuration; null when there are none to speak of.
    virtual EnginePrograms* Programs() const = 0;
    // Starts an open run of the connection task; false when one cannot start now.
    virtual bool StartOpenRun(const OpenRunRequest& run) = 0;
    // Hands a URL to an engine; `done` hears the outcome, at once or after the browser's wait.
    virtual void OpenWithEngine(EngineConfig& engine, const EngineOpenRequest& request, EngineOpenDone done) = 0;
    virtual bool SendToBrowser(const wxString& command, const wxString& argument) = 0;
    // The local error dialog. It never holds up its caller: the dialog may come up later.
    virtual void ShowError(const wxString& message) = 0;
    virtual ExternalBrowserSetting ExternalBrowser() const = 0;
    // Hands a URL to the user's own browser; on failure `message` holds the user's message.
    virtual bool OpenInExternalBrowser(const wxString& url, const wxString& configuredCommand, wxString& message) = 0;
};
