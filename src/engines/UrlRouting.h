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
    // A navigation inside the engine `configurationId`: it stays there when routing would give
    // it back to that engine, and the answer then tells whether the agent took it (true) or the
    // engine keeps it (false).
    bool fromEngine = false;

    bool operator==(const OpenUrlRequest&) const = default;
};

// Requests from other programs get their answer at once, so nothing here ever waits: whatever
// takes time (the browser's start, a program's answer, a package retrieval, the error dialog)
// happens afterwards from the event loop, and what becomes of it reaches the user or the
// requester as a report. The answer tells what is known when it is given.
class UrlRouting {
public:
    virtual ~UrlRouting() = default;
    virtual bool OpenUrl(const OpenUrlRequest& request) = 0;
    virtual bool OpenBrowser() = 0;
    // Some engine program of the loaded configuration runs.
    virtual bool HasOpenSessions() const = 0;
    // The browser has acknowledged an "OpenBrowser" request.
    virtual void OnBrowserAck() = 0;
};
