// SPDX-License-Identifier: MIT
#include "app/AgentUrlRouting.h"

#include "app/AgentApp.h"
#include "base/Log.h"
#include "base/UrlPasswords.h"
#include "config/AgentConfiguration.h"
#include "engines/BrowserInstance.h"
#include "engines/EnginePrograms.h"

bool AgentUrlRouting::OpenUrl(const OpenUrlRequest& request)
{
    LogPrintfWide("no URL routing: %s not opened", HideUrlPasswords(request.url));
    return false;
}

bool AgentUrlRouting::OpenBrowser()
{
    const AgentConfiguration* configuration = app_.Configuration();
    EnginePrograms* programs = app_.Engines().Programs();
    if (configuration == nullptr || !configuration->configured || programs == nullptr)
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
            return browser->SendIpcCommand("OpenBrowser", wxString());
        LogLine(error);
        if (wait != BrowserWait::kGone || !wasRunning)
            return false;
    }
}

bool AgentUrlRouting::HasOpenSessions() const
{
    return app_.HasOpenSessions();
}

void AgentUrlRouting::OnBrowserAck()
{
    LogPrintf("browser acknowledged");
}
