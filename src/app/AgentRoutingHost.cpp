// SPDX-License-Identifier: MIT
#include "app/AgentRoutingHost.h"

#include "app/AgentApp.h"
#include "ui/MessageBox.h"
#include "engines/EnginePrograms.h"
#include "engines/ExternalBrowser.h"
#include "settings/AgentSettings.h"

AgentConfiguration* AgentRoutingHost::Configuration() const
{
    return app.Configuration();
}

EnginePrograms* AgentRoutingHost::Programs() const
{
    return app.Engines().Programs();
}

bool AgentRoutingHost::StartOpenRun(const OpenRunRequest& run)
{
    return app.Task().StartOpen(run.url, run.configurationId, run.requester, run.onlyExtract,
                                 run.displayError, run.openBrowser);
}

bool AgentRoutingHost::OpenWithEngine(EngineConfig& engine, const wxString& url, const wxString& requester,
                                     wxString& error, bool noFrameMerging)
{
    EnginePrograms* programs = Programs();
    return programs != nullptr && programs->OpenUrlWithEngine(engine, url, requester, error, noFrameMerging);
}

bool AgentRoutingHost::SendToBrowser(const wxString& command, const wxString& argument)
{
    EnginePrograms* programs = Programs();
    return programs != nullptr && programs->SendToBrowser(command, argument);
}

void AgentRoutingHost::ShowError(const wxString& message)
{
    ShowErrorBox(message);
}

ExternalBrowserSetting AgentRoutingHost::ExternalBrowser() const
{
    const AgentSettings* settings = AgentSettings::Get();
    if (settings == nullptr)
        return {};
    return {settings->IsDefaultBrowserEnabled(), settings->GetDefaultBrowser()};
}

bool AgentRoutingHost::OpenInExternalBrowser(const wxString& url, const wxString& configuredCommand, wxString& message)
{
    DesktopBrowserDiscovery discovery;
    return StartExternalBrowser(BuildExternalBrowserCommand(configuredCommand, url, discovery), url, message);
}
