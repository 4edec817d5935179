// SPDX-License-Identifier: MIT
#include "app/AgentUrlRouting.h"

#include "app/AgentApp.h"
#include "ui/MessageBox.h"
#include "engines/EnginePrograms.h"
#include "engines/ExternalBrowser.h"
#include "settings/AgentSettings.h"

// The router is handed this object as its host through the private RoutingHost base. Its requests
// for configuration, programs, runs and browsers therefore come back through the private overrides
// below and reach the application.
AgentUrlRouting::AgentUrlRouting(AgentApp& application) : app(application), router(*this)
{
}

bool AgentUrlRouting::OpenUrl(const OpenUrlRequest& request)
{
    return router.OpenUrl(request);
}

bool AgentUrlRouting::OpenBrowser()
{
    return router.OpenBrowser();
}

bool AgentUrlRouting::HasOpenSessions() const
{
    return app.HasOpenSessions();
}

void AgentUrlRouting::OnBrowserAck()
{
    router.OnBrowserAck();
}

AgentConfiguration* AgentUrlRouting::Configuration() const
{
    return app.Configuration();
}

EnginePrograms* AgentUrlRouting::Programs() const
{
    return app.Engines().Programs();
}

bool AgentUrlRouting::StartOpenRun(const OpenRunRequest& run)
{
    // Each field of the run request goes to the task's StartOpen in order, and that call's answer
    // is the result.
    return app.Task().StartOpen(run.url, run.configurationId, run.requester, run.onlyExtract,
                                 run.displayError, run.openBrowser);
}

bool AgentUrlRouting::OpenWithEngine(EngineConfig& engine, const wxString& url, const wxString& requester,
                                     wxString& error, bool noFrameMerging)
{
    // With no program set the call answers false and leaves `error` untouched. Otherwise the
    // programs decide and may fill `error`.
    EnginePrograms* programs = Programs();
    return programs != nullptr && programs->OpenUrlWithEngine(engine, url, requester, error, noFrameMerging);
}

bool AgentUrlRouting::SendToBrowser(const wxString& command, const wxString& argument)
{
    EnginePrograms* programs = Programs();
    // The same null check as OpenWithEngine: without a program set nothing is sent and the answer
    // is false.
    return programs != nullptr && programs->SendToBrowser(command, argument);
}

void AgentUrlRouting::ShowError(const wxString& message)
{
    ShowErrorBox(message);
}

ExternalBrowserSetting AgentUrlRouting::ExternalBrowser() const
{
    // Before a settings store exists, or after it is gone, a default-constructed setting is
    // answered.
    const AgentSettings* settings = AgentSettings::Get();
    if (settings == nullptr)
        return {};
    return {settings->IsDefaultBrowserEnabled(), settings->GetDefaultBrowser()};
}

bool AgentUrlRouting::OpenInExternalBrowser(const wxString& url, const wxString& configuredCommand, wxString& message)
{
    // The discovery object lives only for this call. The command is built from the configured
    // command and the URL, then started, and `message` is filled by StartExternalBrowser.
    DesktopBrowserDiscovery discovery;
    return StartExternalBrowser(BuildExternalBrowserCommand(configuredCommand, url, discovery), url, message);
}
