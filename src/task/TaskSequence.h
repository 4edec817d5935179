// SPDX-License-Identifier: MIT
// The work one run of the connection task performs on its worker thread. The protocol's
// configuration and package sequences implement it; the task only starts, reports and ends
// runs around it.
#pragma once

#include "settings/ConnectionParameters.h"

#include <wx/string.h>

#include <functional>
#include <memory>

class ConnectionWorker;

class TaskSequence {
public:
    virtual ~TaskSequence() = default;

    // Connection run: connect to the server `connection` names, authenticate, retrieve and
    // install the configuration, reporting through `worker`. An empty URL and session mean every
    // engine.
    virtual void GetConfig(ConnectionWorker& worker, const ConnectionParameters& connection, const wxString& url,
                           const wxString& session) = 0;

    // Open run: fetch (or only extract) what `url` or `session` needs. On failure `error` holds
    // the connection's recorded error text, which may be empty.
    [[nodiscard]] virtual bool PrepareForUrl(ConnectionWorker& worker, const ConnectionParameters& connection,
                                             const wxString& url, const wxString& session, bool extractOnly,
                                             bool openBrowser, wxString& error) = 0;
};

// Makes the sequence for one run; each run gets its own.
using TaskSequenceFactory = std::function<std::unique_ptr<TaskSequence>()>;
