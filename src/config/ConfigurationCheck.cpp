// SPDX-License-Identifier: MIT
#include "config/ConfigurationCheck.h"

#include "config/AgentConfiguration.h"
#include "config/CacheStateFile.h"
#include "config/ConfigDocument.h"
#include "config/DocumentMistakes.h"
#include "config/EngineConfig.h"
#include "config/EnginePackage.h"
#include "config/PathNames.h"
#include "config/PathVariables.h"
#include "config/TolerantJsonReader.h"
#include "config/ZonePattern.h"

#include <set>
#include <utility>
#include <vector>

namespace {

void Line(wxString& out, const wxString& key, const wxString& value)
{
    out << key << ": " << value << "\n";
}

// "*" and "?" runs that begin with "*" are one "*", as the matcher reads them.
wxString Collapsed(const wxString& pattern)
{
    wxString result;
    for (size_t i = 0; i < pattern.length(); ++i) {
        result += pattern[i];
        if (pattern[i] == '*') {
            while (i + 1 < pattern.length() && (pattern[i + 1] == '*' || pattern[i + 1] == '?'))
                ++i;
        }
    }
    return result;
}

bool ReadText(std::string_view bytes, std::string& text, wxString& out)
{
    if (bytes.size() > kMaxDocumentBytes) {
        Line(out, "error", wxString::Format("the document is larger than %zu bytes", kMaxDocumentBytes));
        return false;
    }
    if (!IsCompressedDocument(bytes.data(), bytes.size())) {
        text.assign(bytes);
        return true;
    }
    Line(out, "compressed", "yes");
    if (InflateDocument(bytes.data(), bytes.size(), text))
        return true;
    Line(out, "error", "the compressed document is damaged, truncated or too large");
    return false;
}

CheckStatus ReportReader(const TolerantJsonReader& reader, const nlohmann::ordered_json& root, wxString& out)
{
    // Already "line N: error: ..." or "line N: warning: ...".
    for (const std::string& message : reader.Messages())
        out << wxString::FromUTF8(message) << "\n";
    if (reader.ErrorCount() != 0)
        return kCheckErrors;
    if (!root.is_object()) {
        Line(out, "error", "the root is not an object");
        return kCheckErrors;
    }
    return reader.WarningCount() != 0 ? kCheckWarnings : kCheckClean;
}

wxString InvalidReason(const EngineConfig& engine)
{
    if (!IsPlainName(engine.id))
        return "its ID cannot be used as a directory name";
    return "it has neither a \"command\" nor a \"TN_ENGINE_TYPE\" in \"env\"";
}

bool ReportEngines(const AgentConfiguration& configuration, wxString& out)
{
    bool warned = false;
    for (const auto& engine : configuration.engines)
        Line(out, "engine " + engine->id, "valid, name '" + engine->name + "'");
    for (const auto& engine : configuration.invalidEngines) {
        Line(out, "engine " + engine->id, "invalid: " + InvalidReason(*engine));
        warned = true;
    }
    return warned;
}

bool ReportPackages(const AgentConfiguration& configuration, wxString& out)
{
    bool warned = false;
    std::set<wxString> known;
    for (size_t i = 0; EnginePackage* package = configuration.PackageAt(i); ++i) {
        known.insert(package->id);
        wxString users;
        if (configuration.browserPackages.Index(package->id) != wxNOT_FOUND)
            users << "browser";
        for (const auto& engine : configuration.engines) {
            if (engine->packages.Index(package->id) != wxNOT_FOUND)
                users << (users.empty() ? "" : " ") << engine->id;
        }
        Line(out, "package " + package->id,
             (users.empty() ? wxString(package->prefetch ? "prefetched, needed by none" : "needed by none")
                            : "needed by " + users));
    }
    const auto checkList = [&](const wxString& who, const wxArrayString& packages) {
        for (const wxString& id : packages) {
            if (known.count(id) == 0) {
                Line(out, "warning", who + " needs package '" + id + "', which the document does not define");
                warned = true;
            }
        }
    };
    checkList("the browser", configuration.browserPackages);
    for (const auto& engine : configuration.engines)
        checkList("engine " + engine->id, engine->packages);
    return warned;
}

// Some URL matches both, as the router matches them: two host patterns meet only where their
// schemes, their hosts and their paths do.
bool ZonePatternsOverlap(const wxString& first, const wxString& second)
{
    const HostPatternParts a = SplitHostPattern(first);
    const HostPatternParts b = SplitHostPattern(second);
    if (!a.valid || !b.valid)
        return PatternsOverlap(first, second);
    return a.prefix == b.prefix && PatternsOverlap(a.host, b.host) && PatternsOverlap(a.rest, b.rest);
}

bool ReportCrossingPatterns(const AgentConfiguration& configuration, wxString& out)
{
    bool warned = false;
    const auto check = [&](const EngineConfig& engine, const char* key, const wxArrayString& patterns) {
        for (const wxString& pattern : patterns) {
            if (!PatternCanCrossHost(pattern))
                continue;
            Line(out, "warning",
                 "engine " + engine.id + ": \"" + key + "\" pattern '" + pattern +
                     "' can match another host's URL through its path; write it as scheme://host/...");
            warned = true;
        }
    };
    for (const auto& engine : configuration.engines) {
        check(*engine, "zone-allow", engine->zoneAllow);
        check(*engine, "zone-deny", engine->zoneDeny);
        check(*engine, "urls", engine->urls);
    }
    return warned;
}

bool ReportDeadPatterns(const AgentConfiguration& configuration, wxString& out)
{
    bool warned = false;
    for (const auto& engine : configuration.engines) {
        if (engine->zoneAllow.empty()) {
            Line(out, "warning", "engine " + engine->id + ": \"zone-allow\" is empty, the engine accepts no URL");
            warned = true;
            continue;
        }
        for (const wxString& pattern : engine->urls) {
            bool reachable = false;
            for (const wxString& zone : engine->zoneAllow)
                reachable = reachable || ZonePatternsOverlap(pattern, zone);
            if (!reachable) {
                Line(out, "warning",
                     "engine " + engine->id + ": \"urls\" pattern '" + pattern + "' is outside every \"zone-allow\"");
                warned = true;
            }
        }
    }
    return warned;
}

// Every "$(...)" a program's command or environment would get literally.
bool ReportUnknownVariables(const wxString& who, const wxArrayString& command, const TextMap& env, wxString& out)
{
    bool warned = false;
    const auto check = [&](const wxString& field, const wxString& value) {
        for (const wxString& name : UnknownVariables(value)) {
            Line(out, "warning", who + ": " + field + " uses " + name + ", which the agent does not know");
            warned = true;
        }
    };
    for (const wxString& argument : command)
        check("\"command\"", argument);
    for (const auto& [name, value] : env)
        check("\"env\" " + name, value);
    return warned;
}

bool ReportUnknownVariables(const AgentConfiguration& configuration, wxString& out)
{
    bool warned = false;
    if (configuration.hasBrowser)
        warned = ReportUnknownVariables("the browser", configuration.browserCommand, configuration.browserEnv, out);
    for (const auto& engine : configuration.engines)
        warned = ReportUnknownVariables("engine " + engine->id, engine->command, engine->env, out) || warned;
    return warned;
}

}  // namespace

bool PatternsOverlap(const wxString& firstPattern, const wxString& secondPattern)
{
    const wxString a = Collapsed(firstPattern);
    const wxString b = Collapsed(secondPattern);
    // Reachable pairs of positions: both patterns can produce the same text up to there.
    std::vector<std::vector<bool>> seen(a.length() + 1, std::vector<bool>(b.length() + 1, false));
    std::vector<std::pair<size_t, size_t>> pending{{0, 0}};
    seen[0][0] = true;
    const auto visit = [&](size_t i, size_t j) {
        if (!seen[i][j]) {
            seen[i][j] = true;
            pending.emplace_back(i, j);
        }
    };
    while (!pending.empty()) {
        const auto [i, j] = pending.back();
        pending.pop_back();
        const bool aStar = i < a.length() && a[i] == '*';
        const bool bStar = j < b.length() && b[j] == '*';
        const bool aChar = i < a.length() && !aStar;
        const bool bChar = j < b.length() && !bStar;
        if (aStar)
            visit(i + 1, j);
        if (bStar)
            visit(i, j + 1);
        if (aStar && bChar)
            visit(i, j + 1);
        if (bStar && aChar)
            visit(i + 1, j);
        if (aChar && bChar && (a[i] == '?' || b[j] == '?' || a[i] == b[j]))
            visit(i + 1, j + 1);
    }
    return seen[a.length()][b.length()];
}

CheckStatus CheckConfigurationDocument(std::string_view bytes, wxString& out)
{
    std::string text;
    if (!ReadText(bytes, text, out))
        return kCheckErrors;
    TolerantJsonReader reader;
    nlohmann::ordered_json root;
    (void)reader.Parse(text, root);
    CheckStatus status = ReportReader(reader, root, out);
    if (status == kCheckErrors)
        return status;
    wxMemoryBuffer document;
    document.AppendData(text.data(), text.size());
    NoCacheState noState;
    const std::unique_ptr<AgentConfiguration> configuration = AgentConfiguration::FromDocument(document, noState);
    if (!configuration || !configuration->configured) {
        Line(out, "error", "the agent cannot use this document");
        return kCheckErrors;
    }
    Line(out, "browser", configuration->hasBrowser ? "yes" : "no");
    bool warned = ReportEngines(*configuration, out);
    warned = ReportDocumentMistakes(root, out) || warned;
    warned = ReportPackages(*configuration, out) || warned;
    warned = ReportUnknownVariables(*configuration, out) || warned;
    warned = ReportDeadPatterns(*configuration, out) || warned;
    warned = ReportCrossingPatterns(*configuration, out) || warned;
    if (warned && status == kCheckClean)
        status = kCheckWarnings;
    Line(out, "result", status == kCheckClean ? "clean" : "warnings");
    return status;
}
