// SPDX-License-Identifier: MIT
// The routing index over random engines and URLs: always the engine a plain loop over every
// engine picks with the reference zone-pattern matcher. Input: lines; the first is the URL, each
// further line "<engine 0-3><a|d|u><pattern>" adds a zone-allow, zone-deny or urls pattern.
#include "ReferenceWildcard.h"
#include "config/AgentConfiguration.h"
#include "config/CacheStateFile.h"
#include "config/EngineConfig.h"
#include "config/RoutingIndex.h"

#include <nlohmann/json.hpp>
#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

constexpr int kEngines = 4;

// Every byte one character, as UTF-8 for the document.
std::string Latin1ToUtf8(const std::string& bytes)
{
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size()).utf8_string();
}

reference::Text Widen(const wxString& text)
{
    reference::Text wide;
    for (const wxUniChar c : text)
        wide += static_cast<char32_t>(c.GetValue());
    return wide;
}

bool AnyMatches(const reference::Text& url, const wxArrayString& patterns)
{
    for (const wxString& pattern : patterns) {
        if (reference::ZoneMatch(url, Widen(pattern)))
            return true;
    }
    return false;
}

const EngineConfig* ReferenceDecision(const AgentConfiguration& configuration, const reference::Text& url)
{
    const EngineConfig* winner = nullptr;
    size_t winnerLength = 0;
    for (const auto& engine : configuration.engines) {
        if (!AnyMatches(url, engine->zoneAllow) || AnyMatches(url, engine->zoneDeny))
            continue;
        size_t length = 0;
        for (const wxString& pattern : engine->urls) {
            if (pattern.length() > length && reference::ZoneMatch(url, Widen(pattern)))
                length = pattern.length();
        }
        if (winner == nullptr || length > winnerLength) {
            winner = engine.get();
            winnerLength = length;
        }
    }
    return winner;
}

// The document of the input's pattern lines; the URL is set aside.
std::string Document(const std::string& input, std::string& url)
{
    nlohmann::json configs = nlohmann::json::object();
    for (int i = 0; i < kEngines; ++i)
        configs["e" + std::to_string(i)] = {{"name", "E" + std::to_string(i)}, {"env", {{"TN_ENGINE_TYPE", "worker"}}}};
    std::istringstream lines(input);
    std::getline(lines, url);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 2 || line[0] < '0' || line[0] >= '0' + kEngines)
            continue;
        const char* list = line[1] == 'a' ? "zone-allow" : line[1] == 'd' ? "zone-deny" : "urls";
        configs["e" + std::string(1, line[0])][list].push_back(Latin1ToUtf8(line.substr(2)));
    }
    return nlohmann::json{{"configs", configs}}.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer initializer;
    if (size > 1024)
        return 0;
    std::string url;
    const std::string document = Document(std::string(reinterpret_cast<const char*>(data), size), url);
    wxMemoryBuffer bytes;
    bytes.AppendData(document.data(), document.size());
    NoCacheState noState;
    const auto configuration = AgentConfiguration::FromDocument(bytes, noState);
    if (!configuration->configured)
        return 0;
    const wxString wideUrl(url.data(), wxConvISO8859_1, url.size());
    if (configuration->Routing().Find(wideUrl) != ReferenceDecision(*configuration, reference::Widen(url)))
        std::abort();
    return 0;
}
