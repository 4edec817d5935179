// SPDX-License-Identifier: MIT
// What URL routing needs that only the application knows: its configuration and programs, its
// connection task for open runs, its error dialog and the user's external browser setting.
#pragma once

#include "engines/RoutingHost.h"

class AgentApp;

class AgentRoutingHost : public RoutingHost {
public:
    explicit AgentRoutingHost(AgentApp& application) : app(application) {}

    AgentConfiguration* Configuration() const override;
    EnginePrograms* Programs() const override;
    bool StartOpenRun(const OpenRunRequest& run) override;
    void OpenWithEngine(EngineConfig& engine, const EngineOpenRequest& request, EngineOpenDone done) override;
    bool SendToBrowser(const wxString& command, const wxString& argument) override;
    void ShowError(const wxString& message) override;
    ExternalBrowserSetting ExternalBrowser() const override;
    bool OpenInExternalBrowser(const wxString& url, const wxString& configuredCommand, wxString& message) override;

private:
    AgentApp& app;
};
