// SPDX-License-Identifier: MIT
// One routing decision over 1000 engines of 20 patterns each (zone-allow, zone-deny and urls):
// the agent's, through its routing index, next to the plain loop that tries every engine, which
// must give the same answers; and that plain loop next to as many wxString::Matches calls as it
// makes, which shows what matching a pattern costs beyond the toolkit's matcher.
#include "common/BenchRow.h"
#include "config/AgentConfiguration.h"
#include "config/CacheStateFile.h"
#include "config/EngineConfig.h"
#include "config/EngineSelection.h"
#include "config/WildcardPattern.h"
#include "settings/AgentPaths.h"

#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kEngines = 1000;
constexpr int kPatternsPerEngine = 20;  // 4 zone-allow, 2 zone-deny, 14 urls
// Each of the 400 URLs is timed once per round and side.
constexpr int kDecisions = 400;


// The result is inserted into the JSON text as is. The generated names and patterns contain no
// quote characters.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Appends `item` to a comma-separated list.
void Append(std::string& list, const std::string& item)
{
    if (!list.empty())
        list += ',';
    list += item;
}

std::string Document()
{
    std::string configs;
    for (int i = 0; i < kEngines; ++i) {
        const std::string n = std::to_string(i);
        std::string allow, deny, urls;
        for (int k = 0; k < 4; ++k)
            Append(allow, Quoted("https://*.zone" + std::to_string((i + k) % 50) + ".example/*"));
        for (int k = 0; k < 2; ++k)
            Append(deny, Quoted("https://ads" + std::to_string(k) + ".zone*.example/*?"));
        for (int k = 0; k < 14; ++k)
            Append(urls, Quoted("https://app" + std::to_string(k) + ".zone" + std::to_string(i % 50) + ".example/" +
                                n + "/*"));
        Append(configs, Quoted("e" + n) + ": {\"name\": \"E" + n +
                   "\", \"env\": {\"TN_ENGINE_TYPE\": \"worker\"}, \"zone-allow\": [" + allow +
                   "], \"zone-deny\": [" + deny + "], \"urls\": [" + urls + "]}");
    }
    return "{\"configs\": {" + configs + "}}";
}

// URL i has app(i%14), zone (7i)%60, and path segment (13i)%1000. Only engine (13i)%1000 lists
// that segment in its url patterns, and only under its own zone. For i = 0 both the segment and
// the zone are 0, so the URL can match; for i = 1 the zone is 7 but engine 13 has zone 13.
std::vector<wxString> Urls()
{
    std::vector<wxString> urls;
    for (int i = 0; i < kDecisions; ++i) {
        // Zones 50 to 59 fall outside every allow list.
        const int zone = (i * 7) % 60;  // some zones no engine has
        urls.push_back(wxString::Format("https://app%d.zone%d.example/%d/page?id=%d", i % 14, zone, (i * 13) % kEngines, i));
    }
    return urls;
}

// How many pattern matches the decision for `url` makes: zone-allow up to the first match,
// zone-deny up to the first match, and the URL patterns longer than the best so far.
size_t MatchesMadeFor(const AgentConfiguration& configuration, const wxString& url)
{
    // Every MatchesWildcard call counts, failed ones included. An engine whose allow list never
    // matches costs four, and its deny and url patterns are never tried.
    size_t count = 0;
    const auto firstMatch = [&](const wxArrayString& patterns) {
        for (const wxString& pattern : patterns) {
            ++count;
            if (MatchesWildcard(url, pattern))
                return true;
        }
        return false;
    };
    for (const auto& engine : configuration.engines) {
        if (!firstMatch(engine->zoneAllow) || firstMatch(engine->zoneDeny))
            continue;
        size_t best = 0;
        for (const wxString& pattern : engine->urls) {
            // Only patterns longer than the best match so far are tried, so the count depends on
            // the order of the url list.
            if (pattern.length() > best) {
                ++count;
                if (MatchesWildcard(url, pattern))
                    best = pattern.length();
            }
        }
    }
    return count;
}

// Every engine tried in order, as the explanation of a decision does.
const EngineConfig* PlainLoop(const AgentConfiguration& configuration, const wxString& url)
{
    const EngineConfig* winner = nullptr;
    size_t winnerLength = 0;
    for (const auto& engine : configuration.engines) {
        const EngineMatch match = MatchEngine(*engine, url);
        // The strict comparison keeps the earlier engine when two accepted matches have equal
        // length. FindEngineForUrl must give the same answer for the check in main to pass.
        if (match.accepted && (winner == nullptr || match.length > winnerLength)) {
            winner = engine.get();
            winnerLength = match.length;
        }
    }
    return winner;
}

// The vector is taken by copy, so sorting leaves the caller's order alone. The index rounds down:
// with 1200 values, 0.5 picks index 599 and 0.99 picks index 1187.
double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

template <typename Work>
std::vector<double> TimeEach(const std::vector<wxString>& urls, Work work)
{
    std::vector<double> micros;
    for (const wxString& url : urls) {
        const auto start = std::chrono::steady_clock::now();
        work(url);
        // Each URL is timed on its own, in microseconds.
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return micros;
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer initializer(argc, argv);
    const std::string document = Document();
    wxMemoryBuffer bytes;
    bytes.AppendData(document.data(), document.size());
    NoCacheState noState;
    const auto configuration = AgentConfiguration::FromDocument(bytes, noState);
    // Anything other than all 1000 engines read means the timings would not measure the intended
    // configuration.
    if (!configuration || configuration->engines.size() != kEngines) {
        std::fprintf(stderr, "bench-routing: the generated configuration did not read\n");
        return 1;
    }
    const std::vector<wxString> urls = Urls();
    // The reference makes as many wxString::Matches calls as the decision for the same URL
    // makes pattern matches, over the configuration's patterns in order.
    std::vector<wxString> patterns;
    // This gives 20 patterns per engine, 20000 in all, laid out as allow, deny and url lists in
    // engine order.
    for (const auto& engine : configuration->engines) {
        for (const wxArrayString* list : {&engine->zoneAllow, &engine->zoneDeny, &engine->urls})
            patterns.insert(patterns.end(), list->begin(), list->end());
    }
    std::vector<size_t> matchesMade;
    size_t totalMade = 0;
    // The counts are made once and outside the timing, so the reference loop repeats them without
    // the counting cost.
    for (const wxString& url : urls) {
        matchesMade.push_back(MatchesMadeFor(*configuration, url));
        totalMade += matchesMade.back();
    }
    for (const wxString& url : urls) {
        // The answers are checked before any timing, and the program exits at the first URL on
        // which the two disagree.
        if (FindEngineForUrl(*configuration, url, wxString()) != PlainLoop(*configuration, url)) {
            std::fprintf(stderr, "bench-routing: the index and the plain loop disagree on %s\n",
                         static_cast<const char*>(url.utf8_str()));
            return 1;
        }
    }
    size_t found = 0;
    size_t matched = 0;
    std::vector<double> indexed, loop, plain;
    // Three rounds give 1200 samples per side.
    for (int round = 0; round < 3; ++round) {
        const auto ours = TimeEach(urls, [&](const wxString& url) {
            // found grows in both the index loop and the plain loop, which is why it is divided by
            // 6 (3 rounds × 2 sides) when printed.
            found += FindEngineForUrl(*configuration, url, wxString()) != nullptr ? 1 : 0;
        });
        const auto everyEngine = TimeEach(urls, [&](const wxString& url) {
            found += PlainLoop(*configuration, url) != nullptr ? 1 : 0;
        });
        const auto reference = TimeEach(urls, [&](const wxString& url) {
            // url refers into urls itself, so its distance from data() is its index.
            const size_t calls = matchesMade[&url - urls.data()];
            for (size_t k = 0; k < calls; ++k)
                matched += url.Matches(patterns[k % patterns.size()]) ? 1 : 0;
        });
        indexed.insert(indexed.end(), ours.begin(), ours.end());
        loop.insert(loop.end(), everyEngine.begin(), everyEngine.end());
        plain.insert(plain.end(), reference.begin(), reference.end());
    }
    const double median = Percentile(indexed, 0.5), loopMedian = Percentile(loop, 0.5);
    const double plainMedian = Percentile(plain, 0.5);
    std::printf("routing decision, %d engines x %d patterns (%zu of %zu URLs routed, %zu plain matches)\n",
                kEngines, kPatternsPerEngine, found / 6, urls.size(), matched / 3);
    std::printf("  ours (index):      median %.1f us, p99 %.1f us\n", median, Percentile(indexed, 0.99));
    std::printf("  every engine:      median %.1f us, p99 %.1f us\n", loopMedian, Percentile(loop, 0.99));
    std::printf("  wxString::Matches: median %.1f us, p99 %.1f us (%zu calls a decision on average)\n",
                plainMedian, Percentile(plain, 0.99), totalMade / urls.size());
    std::printf("  ratio (median): index %.3f of every engine; every engine %.2f of wxString::Matches\n",
                median / loopMedian, loopMedian / plainMedian);
    // The first row compares the index with the plain loop, and the second compares the plain loop
    // with bare wxString::Matches calls, each with its own bound text.
    bench::PrintRow("routing decision (1000 engines x 20 patterns)", "us", indexed, "every engine tried", loop,
                    "<=0.1");
    bench::PrintRow("routing, every engine tried", "us", loop, "wxString::Matches loop", plain, "<=1.5");
    return 0;
}
