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
    return programs != nullptr && programs->RunningCount() > 0;
}

void UrlRouter::OnTimer(wxTimerEvent&)
{
    OnAckTimeout();
}

bool UrlRouter::OpenUrl(const OpenUrlRequest& request)
{
    AgentConfiguration* configuration = host.Configuration();
    if (configuration == nullptr || !configuration->configured)
        return false;
    RouteDecision decision;
    decision.url = StartPage(*configuration, request.url);
    LogPrintfWide("OpenUrl: %s [%s, %s, %i, %i, %i]\n", HideUrlPasswords(decision.url), request.configurationId,
                  request.requester, request.packagesFetched ? 1 : 0, request.noExternalBrowser ? 1 : 0,
                  request.displayError ? 1 : 0);
    ChooseEngine(*configuration, request, decision);
    bool handledElsewhere = false;
    bool result = false;
    if (decision.engine != nullptr) {
        LogPrintfWide("Engine: %s\n", decision.engine->id);
        DecideForEngine(*configuration, request, decision);
        result = OpenWithEngine(decision, request);
    } else {
        DecideWithoutEngine(*configuration, request, host.ExternalBrowser(), decision);
        result = OpenElsewhere(decision, request, handledElsewhere);
    }
    if (!request.requester.empty() && (handledElsewhere || (!result && !request.displayError)))
        (void)host.SendToBrowser(kHandledWithoutYou, request.requester);
    return result;
}

bool UrlRouter::OpenWithEngine(const RouteDecision& decision, const OpenUrlRequest& request)
{
    switch (decision.route) {
    case Route::kFetchPackages:
        return host.StartOpenRun({decision.url, request.configurationId, request.requester, decision.onlyExtract,
                                   request.displayError, false});
    case Route::kPackagesStillMissing:
        ReportError(decision.message, request.displayError, request.requester, false);
        return false;
    default:
        break;
    }
    wxString error;
    if (host.OpenWithEngine(*decision.engine, decision.url, request.requester, error, request.noFrameMerging))
        return true;
    ReportError(error, request.displayError, request.requester, false);
    return false;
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
    if (displayError) {
        (void)host.SendToBrowser("DisplayError", requester + kFieldSeparator + message);
        return;
    }
    if (notify && !requester.empty())
        (void)host.SendToBrowser(kHandledWithoutYou, requester);
    host.ShowError(message);
}

bool UrlRouter::OpenBrowser()
{
    AgentConfiguration* configuration = host.Configuration();
    if (configuration == nullptr || !configuration->configured)
        return false;
    bool onlyExtract = true;
    if (FindMissingPackages(*configuration, nullptr, onlyExtract))
        return host.StartOpenRun({wxString(), wxString(), wxString(), onlyExtract, false, true});
    return StartBrowserAndAsk();
}

bool UrlRouter::StartBrowserAndAsk()
{
    EnginePrograms* programs = host.Programs();
    if (programs == nullptr)
        return false;
    for (;;) {
        LogPrintf("Sending request to open the browser");
        BrowserInstance* browser = nullptr;
        bool wasRunning = false;
        wxString error;
        if (!programs->GetBrowserInstance(browser, wasRunning, error)) {
            LogLine(error);
            return false;
        }
        const BrowserWait wait = programs->WaitForBrowser(*browser, error);
        if (wait == BrowserWait::kAnswered)
            break;
        LogLine(error);
        if (wait != BrowserWait::kGone || !wasRunning)
            return false;
    }
    ackPending = true;
    ackTimer.StartOnce(kAckTimeoutMs);
    if (programs->SendToBrowser("OpenBrowser", wxString()))
        return true;
    ackTimer.Stop();
    return false;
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
