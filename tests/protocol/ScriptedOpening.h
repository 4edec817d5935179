// SPDX-License-Identifier: MIT
// An authentication run on a real worker thread against an in-process server whose replies
// are all given up front. Its declarations stay free of the channel's, so that task tests can
// use it.
#pragma once

#include <atomic>
#include <string>

class ConnectionWorker;
struct ConnectionParameters;

struct ScriptedOpening {
    std::string replies;
    // Filled by the run.
    std::string sent;
    std::string lastError;
    std::atomic<bool> authenticated{false};
};

// HELLO, then AUTH by the method `connection` names, through the protocol client bound to
// `worker`.
void RunScriptedOpening(ConnectionWorker& worker, const ConnectionParameters& connection, ScriptedOpening& opening);

// The whole opening to the server `connection` names through the protocol client bound to
// `worker`.
void RunServerOpening(ConnectionWorker& worker, const ConnectionParameters& connection, ScriptedOpening& opening);
