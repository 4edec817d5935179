// SPDX-License-Identifier: MIT
#include "ConfigFixture.h"

#include "config/EngineConfig.h"
#include "config/EngineSelection.h"
#include "config/RoutingIndex.h"

#include <gtest/gtest.h>

namespace {

// Engines whose patterns take every way the index files a pattern: an exact host, a host ending
// from a ".", a host whose fixed end has no "." ("*example"), a pattern that names no host, an
// empty host (file:///), a port, and deny and URL patterns filed under other keys than the
// engine's zone-allow.
constexpr const char* kDocument = R"({
  "configs": {
    "exact": {"name": "Exact", "env": {"TN_ENGINE_TYPE": "worker"},
              "zone-allow": ["https://app.example.com/*"], "urls": ["https://app.example.com/admin/*"]},
    "intranet": {"name": "Intranet", "env": {"TN_ENGINE_TYPE": "worker"},
                 "zone-allow": ["https://*.example.com/*", "https://*.example.com:*/*"],
                 "zone-deny": ["https://ads*.example.com/*", "*tracker*"],
                 "urls": ["https://*.example.com/app/*", "https://*.example.com/*"]},
    "loose": {"name": "Loose", "env": {"TN_ENGINE_TYPE": "worker"},
              "zone-allow": ["https://*example/*"], "urls": ["https://*/loose/*"]},
    "anything": {"name": "Anything", "env": {"TN_ENGINE_TYPE": "worker"},
                 "zone-allow": ["*://*.example.org/*", "mailto:*"], "urls": ["*"]},
    "files": {"name": "Files", "env": {"TN_ENGINE_TYPE": "worker"},
              "zone-allow": ["file:///*/sites/*"], "urls": ["file:///*/sites/office/*"]},
    "other": {"name": "Other", "env": {"TN_ENGINE_TYPE": "worker"},
              "zone-allow": ["https://a.example.com/*", "https://?.example.net/*"]}
  }
})";

using RoutingDecisions = ConfigFixture;

TEST_F(RoutingDecisions, IndexAnswersAsTryingEveryEngineDoes)
{
    const auto configuration = BuildConfiguration(kDocument);
    ASSERT_TRUE(configuration && configuration->configured);
    const struct {
        const char* url;
        const char* engine;  // empty: none
    } cases[] = {
        {"https://app.example.com/admin/x", "exact"},
        {"https://app.example.com/", "intranet"},
        {"https://a.b.example.com/app/x", "intranet"},
        {"https://a.example.com:8443/x", "intranet"},
        {"https://user@a.example.com/app/", "intranet"},
        // Denied by a pattern of another key than the one that allowed it.
        {"https://ads1.example.com/x", ""},
        {"https://a.example.com/tracker", "other"},
        {"https://myexample/loose/x", "loose"},
        {"https://a.example.com@evil.test/", ""},
        {"https://evil.test/a.example.com/", ""},
        {"https://example.com/", ""},
        {"https://A.EXAMPLE.COM/", ""},
        {"http://www.example.org/", "anything"},
        {"https://example.org/", ""},
        {"mailto:someone@example.net", "anything"},
        {"https://b.example.net/", "other"},
        {"https://bb.example.net/", ""},
        {"file:///home/u/sites/office/p.html", "files"},
        {"file://server/sites/office/p.html", ""},
        {"no scheme at all", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::vector<ConsideredEngine> everyEngine;
        const EngineConfig* tried = FindEngineForUrl(*configuration, c.url, wxString(), &everyEngine);
        const EngineConfig* indexed = configuration->Routing().Find(c.url);
        EXPECT_EQ(indexed, tried);
        EXPECT_EQ(indexed ? indexed->id.utf8_string() : std::string(), c.engine);
    }
}

}  // namespace
