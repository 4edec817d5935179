// SPDX-License-Identifier: MIT
// The native messaging host of an engine's browser: the extension in that browser sends each
// top-level navigation ({"url": ..., "tab": ...}), the host asks the agent whether it takes
// the URL and answers {"decision": "handled"} (the agent opened it elsewhere or refused it, so
// the tab goes) or {"decision": "stay"}, with the query's "tab" and "url" echoed.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <istream>
#include <ostream>
#include <string>

class EngineNavigationHost {
public:
    // True when the agent took `url` from the engine `engineId`.
    using AskAgent = std::function<bool(const std::string& engineId, const std::string& url)>;

    // An empty `engineId` is a browser that is no engine (the user's own): whatever it shows
    // stays there, and the agent is never asked.
    EngineNavigationHost(std::string engineId, AskAgent askAgent);

    // Answers every message until the browser closes the stream (0). A message that is too long,
    // cut short, not JSON or without a URL ends the host with a line on `errors` (1).
    int Run(std::istream& in, std::ostream& out, std::ostream& errors);

private:
    // The answer to one query, or a null value with `refusal` set.
    nlohmann::json Answer(const nlohmann::json& query, std::string& refusal);

    std::string engineId;
    AskAgent ask;
};
