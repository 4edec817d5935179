// SPDX-License-Identifier: MIT
#include "app/AgentRoutingHost.h"

#include "app/AgentApp.h"
#include "ui/MessageBox.h"
#include "engines/EnginePrograms.h"
#include "engines/ExternalBrowser.h"
#include "settings/AgentSettings.h"

AgentConfiguration* AgentRoutingHost::Configuration() const
{
    // Programs() may be null; the methods below check for that before using it.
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

void AgentRoutingHost::OpenWithEngine(EngineConfig& engine, const EngineOpenRequest& request, EngineOpenDone done)
{
    EnginePrograms* programs = Programs();
    if (programs == nullptr) {
        // Without programs the completion still runs, with false and an empty text, so the caller
        // is not left waiting.
        done(false, wxString());
        return;
    }
    programs->OpenUrlWithEngine(engine, request, std::move(done));
}

bool AgentRoutingHost::SendToBrowser(const wxString& command, const wxString& argument)
{
    EnginePrograms* programs = Programs();
    // The && short-circuits: with no programs nothing is sent and the result is false.
    return programs != nullptr && programs->SendToBrowser(command, argument);
}

// The box has an event loop of its own; the work that reports the error ends first, so nothing
// it holds is used again after events the box dispatched.
void AgentRoutingHost::ShowError(const wxString& message)
{
    // The message is captured by value because the box is shown later from the event loop, after
    // this call and its caller have returned.
    app.CallAfter([message] { ShowErrorBox(message); });
}


ExternalBrowserSetting AgentRoutingHost::ExternalBrowser() const
{
    const AgentSettings* settings = AgentSettings::Get();
    // Without a settings store a default-constructed setting is returned.
    if (settings == nullptr)
        return {};
    return {settings->IsDefaultBrowserEnabled(), settings->GetDefaultBrowser()};
}

bool AgentRoutingHost::OpenInExternalBrowser(const wxString& url, const wxString& configuredCommand, wxString& message)
{
    DesktopBrowserDiscovery discovery;
    // The discovery object lives only for this call; the command is built from the configured
    // command and the URL, and on failure message holds the reason.
    return StartExternalBrowser(BuildExternalBrowserCommand(configuredCommand, url, discovery), url, message);
}
