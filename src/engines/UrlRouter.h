// SPDX-License-Identifier: MIT
// Where every URL ends up: OpenUrl picks the engine, makes sure its packages are there and
// hands the URL over, or passes it to the user's own browser, or refuses it with one report.
// OpenBrowser brings the browser up and waits for its acknowledgement. GUI thread only; nothing
// here waits: a browser that has to be waited for tells its outcome later.
#pragma once

#include "engines/RoutingHost.h"
#include "engines/UrlRouting.h"

#include <wx/event.h>
#include <wx/timer.h>

class AgentConfiguration;
class EnginePrograms;

class UrlRouter : public UrlRouting {
public:
    static constexpr int kAckTimeoutMs = 2000;

    explicit UrlRouter(RoutingHost& routingHost);
    ~UrlRouter() override;
    UrlRouter(const UrlRouter&) = delete;
    UrlRouter& operator=(const UrlRouter&) = delete;

    // True when the URL went to the external browser, a retrieval started for it, or it is on
    // its way to an engine; a failure on the way is reported when it happens.
    bool OpenUrl(const OpenUrlRequest& asked) override;
    bool OpenBrowser() override;
    bool HasOpenSessions() const override;
    void OnBrowserAck() override;
    void OnAckTimeout();
    // One report of a failure: through the browser to the requester, or the local dialog.
    // With `notify`, a requester that gets no report through the browser is told it was not
    // handled.
    void ReportError(const wxString& message, bool displayError, const wxString& requester, bool notify);

    bool AckPending() const { return ackPending; }

private:
    bool TakeEngineNavigation(AgentConfiguration& configuration, const OpenUrlRequest& request);
    bool Open(AgentConfiguration& configuration, const OpenUrlRequest& request);
    bool OpenWithEngine(const RouteDecision& decision, const OpenUrlRequest& request);
    void EngineOpened(const OpenUrlRequest& request, bool opened, const wxString& error);
    bool OpenElsewhere(const RouteDecision& decision, const OpenUrlRequest& request, bool& handledElsewhere);
    void TellRequester(const OpenUrlRequest& request, bool result, bool handledElsewhere);
    bool OpenHomePageInFirstEngine(const AgentConfiguration& configuration);
    static bool StartsOnItsOwnPage(const AgentConfiguration& configuration, const OpenUrlRequest& request);
    bool OpenOwnStartPage(AgentConfiguration& configuration, const OpenUrlRequest& request);
    bool StartBrowserAndAsk();
    void AskBrowserToOpen(EnginePrograms& programs);
    void OnTimer(wxTimerEvent& event);

    RoutingHost& host;
    // The browser's acknowledgement is awaited this long (OnAckTimeout).
    wxTimer ackTimer;
    bool ackPending = false;
};
