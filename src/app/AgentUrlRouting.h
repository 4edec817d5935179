// SPDX-License-Identifier: MIT
// URL routing as the application holds it: the router over the application's configuration,
// its programs, its connection task and its settings.
#pragma once

#include "engines/RoutingHost.h"
#include "engines/UrlRouter.h"
#include "engines/UrlRouting.h"

class AgentApp;

// Callers see only the public UrlRouting interface. RoutingHost is inherited privately, so outside
// code cannot reach the host overrides; only the router, given *this in the constructor, calls
// them.
class AgentUrlRouting : public UrlRouting, private RoutingHost {
public:
    explicit AgentUrlRouting(AgentApp& application);

    bool OpenUrl(const OpenUrlRequest& request) override;
    bool OpenBrowser() override;
    bool HasOpenSessions() const override;
    void OnBrowserAck() override;

    // All four arguments pass unchanged to the router, which decides whether to display, log or
    // notify.
    void ReportError(const wxString& message, bool displayError, const wxString& requester, bool notify)
    {
        router.ReportError(message, displayError, requester, notify);
    }

private:
    AgentConfiguration* Configuration() const override;
    EnginePrograms* Programs() const override;
    bool StartOpenRun(const OpenRunRequest& run) override;
    bool OpenWithEngine(EngineConfig& engine, const wxString& url, const wxString& requester, wxString& error,
                        bool noFrameMerging) override;
    bool SendToBrowser(const wxString& command, const wxString& argument) override;
    void ShowError(const wxString& message) override;
    ExternalBrowserSetting ExternalBrowser() const override;
    bool OpenInExternalBrowser(const wxString& url, const wxString& configuredCommand, wxString& message) override;

    // Declared before `router`, so it is already bound when the router is constructed with *this.
    // Reordering the two members would hand the router a host whose application reference is not
    // yet set.
    AgentApp& app;
    // Holds the routing logic. This object only feeds it the application's pieces.
    UrlRouter router;
};
