// SPDX-License-Identifier: MIT
// The desktop's proxy configuration (environment, desktop settings, PAC/WPAD) for a URL.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

struct SystemProxyAnswer {
    wxArrayString proxies;  // the proxies to try, "direct://" entries left out
    bool timedOut = false;
};

// Asks the system's proxy resolver; gives up (timedOut) after `timeoutMs`, leaving the
// resolver to finish on its own thread.
SystemProxyAnswer DiscoverSystemProxy(const wxString& url, unsigned timeoutMs);
