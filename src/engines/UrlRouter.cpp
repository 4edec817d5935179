// SPDX-License-Identifier: MIT
#include "engines/UrlRouter.h"

#include "base/Log.h"
#include "base/UrlPasswords.h"
#include "config/AgentConfiguration.h"
#include "config/EngineConfig.h"
#include "config/PackageChecks.h"
#include "config/UserSettings.h"
#include "engines/BrowserInstance.h"
#include "engines/EnginePrograms.h"

#include <wx/intl.h>

#include <memory>
#include <optional>

namespace {

constexpr char kHandledWithoutYou[] = "OpenUrlHandledWithoutYou";
constexpr wxChar kFieldSeparator = 0x1E;

}  // namespace

UrlRouter::UrlRouter(RoutingHost& routingHost) : host(routingHost)
{
    ackTimer.Bind(wxEVT_TIMER, &UrlRouter::OnTimer, this);
}

UrlRouter::~UrlRouter()
{
    ackTimer.Stop();
}

bool UrlRouter::HasOpenSessions() const
{
    const EnginePrograms* programs = host.Programs();
    return programs != nullptr && programs->OpenSessionCount() > 0;
}

void UrlRouter::OnTimer(wxTimerEvent&)
{
    OnAckTimeout();
}

bool UrlRouter::OpenUrl(const OpenUrlRequest& asked)
{
    AgentConfiguration* configuration = host.Configuration();
    if (configuration == nullptr || !configuration->configured)
        return false;
    OpenUrlRequest request = asked;
    // Only the browser is told of outcomes: an engine running as a program of its own that asks
    // for itself would never see an error meant for it, so the agent shows it.
    const EngineConfig* asking = configuration->FindConfig(request.configurationId, false);
    if (request.displayError && asking != nullptr && asking->RunsOwnProgram())
        request.displayError = false;
    if (request.fromEngine)
        return TakeEngineNavigation(*configuration, request);
    return Open(*configuration, request);
}

// The engine keeps a navigation routing would give back to it: handing it over again would
// start the engine with the URL once more, and its navigation would come back here. So does an
// engine the configuration does not know, since whatever the agent opened in it would come back
// the same way. Anything else is the agent's, opened elsewhere or refused with its report, and
// the engine drops it.
bool UrlRouter::TakeEngineNavigation(AgentConfiguration& configuration, const OpenUrlRequest& request)
{
    if (request.url.empty() || configuration.FindConfig(request.configurationId, true) == nullptr)
        return false;
    RouteDecision decision;
    decision.url = request.url;
    if (!RefuseWithoutScheme(decision)) {
        ChooseEngine(configuration, request, decision);
        if (decision.engine != nullptr && decision.engine->id == request.configurationId) {
            LogPrintfWide("OpenUrl: %s stays in %s\n", HideUrlPasswords(request.url), request.configurationId);
            return false;
        }
    }
    (void)Open(configuration, request);
    return true;
}

bool UrlRouter::Open(AgentConfiguration& configuration, const OpenUrlRequest& request)
{
    if (StartsOnItsOwnPage(configuration, request))
        return OpenOwnStartPage(configuration, request);
    RouteDecision decision;
    decision.url = StartPage(configuration, request.url);
    LogPrintfWide("OpenUrl: %s [%s, %s, %i, %i, %i]\n", HideUrlPasswords(decision.url), request.configurationId,
                  request.requester, request.packagesFetched ? 1 : 0, request.noExternalBrowser ? 1 : 0,
                  request.displayError ? 1 : 0);
    if (RefuseWithoutScheme(decision)) {
        ReportError(decision.message, request.displayError, request.requester, false);
        TellRequester(request, false, false);
        return false;
    }
    ChooseEngine(configuration, request, decision);
    if (decision.engine != nullptr) {
        LogPrintfWide("Engine: %s\n", decision.engine->id);
        DecideForEngine(configuration, request, decision);
        return OpenWithEngine(decision, request);
    }
    DecideWithoutEngine(configuration, request, host.ExternalBrowser(), decision);
    bool handledElsewhere = false;
    const bool result = OpenElsewhere(decision, request, handledElsewhere);
    TellRequester(request, result, handledElsewhere);
    return result;
}

// A requester whose URL went elsewhere, or failed without a report through the browser, is told.
void UrlRouter::TellRequester(const OpenUrlRequest& request, bool result, bool handledElsewhere)
{
    if (!request.requester.empty() && (handledElsewhere || (!result && !request.displayError)))
        (void)host.SendToBrowser(kHandledWithoutYou, request.requester);
}

bool UrlRouter::OpenWithEngine(const RouteDecision& decision, const OpenUrlRequest& request)
{
    switch (decision.route) {
    case Route::kFetchPackages: {
        const bool started = host.StartOpenRun({decision.url, request.configurationId, request.requester,
                                                decision.onlyExtract, request.displayError, false});
        TellRequester(request, started, false);
        return started;
    }
    case Route::kPackagesStillMissing:
        ReportError(decision.message, request.displayError, request.requester, false);
        TellRequester(request, false, false);
        return false;
    default:
        break;
    }
    // Told at once, or once the browser has been waited for: until then the URL is on its way.
    auto outcome = std::make_shared<std::optional<bool>>();
    host.OpenWithEngine(*decision.engine, {decision.url, request.requester, request.noFrameMerging},
                        [this, request, outcome](bool opened, const wxString& error) {
                            *outcome = opened;
                            EngineOpened(request, opened, error);
                        });
    return outcome->value_or(true);
}

void UrlRouter::EngineOpened(const OpenUrlRequest& request, bool opened, const wxString& error)
{
    if (!opened)
        ReportError(error, request.displayError, request.requester, false);
    TellRequester(request, opened, false);
}

bool UrlRouter::OpenElsewhere(const RouteDecision& decision, const OpenUrlRequest& request, bool& handledElsewhere)
{
    if (decision.route == Route::kExternalBrowser) {
        wxString message;
        handledElsewhere = host.OpenInExternalBrowser(decision.url, host.ExternalBrowser().command, message);
        if (!handledElsewhere)
            ReportError(message, request.displayError, request.requester, false);
        return handledElsewhere;
    }
    ReportError(decision.message, request.displayError, request.requester, false);
    return false;
}

void UrlRouter::ReportError(const wxString& message, bool displayError, const wxString& requester, bool notify)
{
    // Without a browser to show it (no browser section, or none running) the agent shows it.
    if (displayError && host.SendToBrowser("DisplayError", requester + kFieldSeparator + message))
        return;
    if (notify && !requester.empty())
        (void)host.SendToBrowser(kHandledWithoutYou, requester);
    host.ShowError(message);
}

bool UrlRouter::OpenBrowser()
{
    AgentConfiguration* configuration = host.Configuration();
    if (configuration == nullptr || !configuration->configured)
        return false;
    if (!configuration->hasBrowser)
        return OpenHomePageInFirstEngine(*configuration);
    bool onlyExtract = true;
    if (FindMissingPackages(*configuration, nullptr, onlyExtract))
        return host.StartOpenRun({wxString(), wxString(), wxString(), onlyExtract, false, true});
    return StartBrowserAndAsk();
}

// Without a browser, the first engine stands for it: it opens the home page, or the user is told
// why it cannot.
bool UrlRouter::OpenHomePageInFirstEngine(const AgentConfiguration& configuration)
{
    if (configuration.engines.empty()) {
        ReportError(_("The configuration has no engine to open the home page with."), false, wxString(), false);
        return false;
    }
    OpenUrlRequest request;
    request.configurationId = configuration.engines.front()->id;
    request.strictConfiguration = true;
    request.noExternalBrowser = true;
    return OpenUrl(request);
}

// Without a browser and a home page, an engine asked to open no URL in particular starts its
// program without one, which then shows the start page its own settings give it.
bool UrlRouter::StartsOnItsOwnPage(const AgentConfiguration& configuration, const OpenUrlRequest& request)
{
    return request.url.empty() && request.strictConfiguration && !configuration.hasBrowser &&
           configuration.HomePage().empty();
}

bool UrlRouter::OpenOwnStartPage(AgentConfiguration& configuration, const OpenUrlRequest& request)
{
    LogPrintfWide("OpenUrl: the start page of %s\n", request.configurationId);
    RouteDecision decision;
    decision.engine = configuration.FindConfig(request.configurationId, false);
    if (decision.engine == nullptr) {
        ReportError(_("The configuration has no engine to open the home page with."), request.displayError,
                    request.requester, false);
        return false;
    }
    DecideForEngine(configuration, request, decision);
    return OpenWithEngine(decision, request);
}

bool UrlRouter::StartBrowserAndAsk()
{
    EnginePrograms* programs = host.Programs();
    if (programs == nullptr)
        return false;
    LogPrintf("Sending request to open the browser");
    BrowserInstance* browser = nullptr;
    bool wasRunning = false;
    wxString error;
    if (!programs->GetBrowserInstance(browser, wasRunning, error)) {
        LogLine(error);
        return false;
    }
    programs->WhenBrowserAnswers(*browser, [this, waited = programs->shared_from_this(), wasRunning](
                                               BrowserWait outcome, const wxString&) {
        if (outcome == BrowserWait::kAnswered)
            AskBrowserToOpen(*waited);
        // A browser that had been running and died is started once more; a fresh one is not.
        else if (outcome == BrowserWait::kGone && wasRunning)
            (void)StartBrowserAndAsk();
    });
    return true;
}

void UrlRouter::AskBrowserToOpen(EnginePrograms& programs)
{
    ackPending = true;
    ackTimer.StartOnce(kAckTimeoutMs);
    const bool sent = programs.SendToBrowser("OpenBrowser", wxString(), [this](bool yes) {
        if (!yes)
            ackTimer.Stop();
    });
    if (!sent)
        ackTimer.Stop();
}

void UrlRouter::OnBrowserAck()
{
    LogPrintf("browser acknowledged");
    ackPending = false;
    ackTimer.Stop();
}

void UrlRouter::OnAckTimeout()
{
    if (!ackPending)
        return;
    LogPrintf("ACK message not received in time. Opening default home url");
    OpenUrlRequest request;
    request.noExternalBrowser = true;
    request.strictConfiguration = true;
    (void)OpenUrl(request);
}
