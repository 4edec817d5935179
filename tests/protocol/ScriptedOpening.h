// SPDX-License-Identifier: MIT
// An authentication run on a real worker thread against an in-process server whose replies
// are all given up front. Its declarations stay free of the channel's, so that task tests can
// use it.
#pragma once

#include <atomic>
#include <string>

class CKwTaskThread;

struct ScriptedOpening {
    std::string replies;
    // Filled by the run.
    std::string sent;
    std::string lastError;
    std::atomic<bool> authenticated{false};
};

// HELLO, then AUTH by the configured method, through the protocol client bound to `worker`.
void RunScriptedOpening(CKwTaskThread& worker, ScriptedOpening& opening);

// Certificates are reviewed on the GUI thread as the agent does it, or with no review at all.
void InstallCertificateReview(bool install);

// The whole opening to the configured server through the protocol client bound to `worker`.
void RunServerOpening(CKwTaskThread& worker, ScriptedOpening& opening);
