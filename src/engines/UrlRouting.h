// SPDX-License-Identifier: MIT
// What the commands of other programs ask of the agent: URL routing opens URLs and the browser,
// and the application knows whether engine programs run and takes the browser's acknowledgement.
#pragma once

#include <wx/string.h>

struct OpenUrlRequest {
    wxString url;               // may be empty: the start page
    wxString configurationId;   // the user's "session"; may be empty
    wxString requester;         // the browser-side caller told of the outcome; may be empty
    bool packagesFetched = false;
    bool noExternalBrowser = false;
    bool displayError = false;  // report through the browser instead of a local dialog
    bool strictConfiguration = false;
    bool noFrameMerging = false;

    bool operator==(const OpenUrlRequest&) const = default;
};

// For requests from other programs, which get their answer at once: each call answers what can
// be known now (no configuration, a refused URL) and the work itself runs afterwards from the
// event loop; what becomes of it later reaches the user or the requester as a report.
class UrlRouting {
public:
    virtual ~UrlRouting() = default;
    virtual bool OpenUrlLater(const OpenUrlRequest& request) = 0;
    virtual bool OpenBrowserLater() = 0;
    // Some engine program of the loaded configuration runs.
    virtual bool HasOpenSessions() const = 0;
    // The browser has acknowledged an "OpenBrowser" request.
    virtual void OnBrowserAck() = 0;
};
