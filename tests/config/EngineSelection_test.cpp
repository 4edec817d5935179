// SPDX-License-Identifier: MIT
#include "ConfigFixture.h"

#include "config/EngineConfig.h"
#include "config/EngineSelection.h"
#include "config/WildcardPattern.h"
#include "config/ZonePattern.h"

#include <gtest/gtest.h>

namespace {

TEST(WildcardPattern, MatchesTheWholeText)
{
    const struct {
        const char* text;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"https://a.example.com/x", "https://*.example.com/*", true},
        {"https://a.example.com", "https://*.example.com/*", false},
        {"https://a.example.com/x", "https://a.example.com/", false},
        {"HTTPS://a.example.com/", "https://*", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"", "?", false},
        // A run that begins with "*" is one "*": the fixed text may end the URL.
        {"https://end.example.org/", "https://end.example.org/*?", true},
        {"https://end.example.org/", "https://end.example.org/*??*?", true},
        {"ab", "*?b", true},
        // A run that begins with "?" still needs its character.
        {"https://end.example.org/", "https://end.example.org/?*", false},
        {"https://end.example.org/x", "https://end.example.org/?*", true},
        // The toolkit's matcher gives up on these after passing a "?".
        {"abxaxc", "*a?c", true},
        {"https://a/x/yy", "*/x/?", false},
        {"https://a/x/y/x/z", "*/x/?", true},
        {"xaybxazcx", "*a?c*", true},
        {"aaa", "*aa", true},
        {"aXbYb", "a*b", true},
        {"aXbYc", "a*b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(MatchesWildcard(wxString::FromUTF8(c.text), wxString::FromUTF8(c.pattern)), c.matches);
    }
}

// A host written in a zone pattern only matches the URL's own host. That host ends at '/', '?',
// '#' or '\\', a user name before '@' is skipped, and a port must be allowed by an explicit ":*".
TEST(ZonePattern, HostWildcardsStayInsideTheUrlsHost)
{
    const struct {
        const char* url;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"https://a.example.com/x", "https://*.example.com/*", true},
        {"https://a.b.example.com/", "https://*.example.com/*", true},
        // Another host whose path, query, fragment or user name spells the zone's host.
        {"https://evil.test/x.example.com/", "https://*.example.com/*", false},
        {"https://evil.test?.example.com/", "https://*.example.com/*", false},
        {"https://evil.test#.example.com/", "https://*.example.com/*", false},
        {"https://evil.test\\.example.com/", "https://*.example.com/*", false},
        {"https://a.example.com@evil.test/", "https://*.example.com/*", false},
        {"https://a?example.com/", "https://a?example.com/*", false},
        // The user name is not the host: the host behind it is what the browser opens.
        {"https://evil.test@a.example.com/", "https://*.example.com/*", true},
        {"https://a.example.com:8443/", "https://*.example.com:*/*", true},
        {"https://a.example.com:8443/", "https://*.example.com/*", false},
        {"https://a.example.com?q=/", "https://*.example.com/*", false},
        {"https://a.example.com", "https://*.example.com/*", false},
        {"http://a.example.com/", "https://*.example.com/*", false},
        {"HTTPS://a.example.com/", "https://*.example.com/*", false},
        {"https://ab.example.com/", "https://a?.example.com/*", true},
        {"https://example.com/", "https://*?example.com/*", true},
        // The path keeps the whole-text rules.
        {"https://a.example.com/a/b?c#d", "https://a.example.com/*/b?c*", true},
        {"file:///home/u/sites/office/p.html", "file:///*/sites/office/*", true},
        {"file:///home/u/sites/office/p.html", "file://*/sites/office/*", false},
        {"file://server/sites/office/p.html", "file://*/sites/office/*", true},
        // Patterns that name no host keep matching the whole text.
        {"https://evil.test/x.example.com/", "*://*.example.com/*", true},
        {"https://evil.test/x.example.com", "https://*.example.com*", true},
        {"https://anything/at/all", "https://*", true},
        {"mailto:a@example.com", "mailto:*@example.com", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " ~ " + c.pattern);
        EXPECT_EQ(MatchesZonePattern(wxString::FromUTF8(c.url), wxString::FromUTF8(c.pattern)), c.matches);
    }
}

// The fixture has four engines. first denies blocked.example.com inside its zone. second also
// allows the end.example.org root through a trailing "*?". third shares c.example.com with second.
// broken has neither "command" nor TN_ENGINE_TYPE, which makes it invalid.
class EngineSelection : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        // Engines keep the document's order, which the tie rule and engines[0] and engines[1]
        // below rely on.
        configuration = BuildConfiguration(R"({
          "configs": {
            "first": {"name": "First", "env": {"TN_ENGINE_TYPE": "worker"},
                      "zone-allow": ["https://*.example.com/*"],
                      "zone-deny": ["https://blocked.example.com/*"],
                      "urls": ["https://a.example.com/*", "https://blocked.example.com/page*"]},
            "second": {"name": "Second", "env": {"TN_ENGINE_TYPE": "worker"},
                       "zone-allow": ["https://*.example.com/*", "https://end.example.org/*?"],
                       "urls": ["https://a.example.com/long/*", "https://b.example.com/*", "https://c.example.com/*"]},
            "third": {"name": "Third", "env": {"TN_ENGINE_TYPE": "worker"},
                      "zone-allow": ["https://*.example.com/*"],
                      "urls": ["https://c.example.com/*"]},
            "broken": {"name": "Broken", "zone-allow": ["*"]}
          }
        })");
        // The tests dereference the configuration, so a failed build or an unconfigured result
        // stops here.
        ASSERT_TRUE(configuration && configuration->configured);
    }

    std::unique_ptr<AgentConfiguration> configuration;
};

// An engine takes part only when its zone allows the URL and does not deny it. Among those
// engines, the longest matching "urls" pattern wins, and an engine with no matching pattern counts
// with length 0. A non-empty id limits the choice to that engine.
TEST_F(EngineSelection, LongestUrlPatternWinsAndTheEarlierEngineOnTies)
{
    const struct {
        const char* url;
        const char* id;
        const char* engine;  // empty: none
    } cases[] = {
        {"https://a.example.com/x", "", "first"},
        {"https://a.example.com/long/y", "", "second"},
        {"https://b.example.com/", "", "second"},
        // "https://c.example.com/*" in the second and the third: the earlier wins.
        {"https://c.example.com/", "", "second"},
        {"https://c.example.com/", "third", "third"},
        // No pattern matches: every engine matches with length 0, the first wins.
        {"https://d.example.com/", "", "first"},
        // Denied whatever its URL patterns say.
        {"https://blocked.example.com/page1", "", "second"},
        {"https://end.example.org/", "", "second"},
        {"https://www.example.org/", "", ""},
        {"https://a.example.com/x", "third", "third"},
        {"https://end.example.org/", "third", ""},
        // A path that spells a zone's host routes as its own host does.
        {"https://www.example.org/a.example.com/", "", ""},
        {"https://blocked.example.com@www.example.org/", "", ""},
        // Invalid engines are never chosen.
        {"https://www.example.org/", "broken", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " id=" + c.id);
        // A null result is compared as an empty id.
        const EngineConfig* engine = FindEngineForUrl(*configuration, c.url, c.id);
        EXPECT_EQ(engine ? engine->id.utf8_string() : std::string(), c.engine);
    }
}

// MatchEngine reports the patterns that decided. For a denied URL, these are both the allow
// pattern that let it in and the deny pattern that shut it out.
TEST_F(EngineSelection, MatchNamesThePatternsThatDecided)
{
    const EngineMatch denied = MatchEngine(*configuration->engines[0], "https://blocked.example.com/page1");
    EXPECT_FALSE(denied.accepted);
    ASSERT_TRUE(denied.allowPattern && denied.denyPattern);
    EXPECT_EQ(*denied.allowPattern, "https://*.example.com/*");
    EXPECT_EQ(*denied.denyPattern, "https://blocked.example.com/*");

    const EngineMatch longest = MatchEngine(*configuration->engines[1], "https://a.example.com/long/y");
    EXPECT_TRUE(longest.accepted);
    ASSERT_NE(longest.urlPattern, nullptr);
    EXPECT_EQ(*longest.urlPattern, "https://a.example.com/long/*");
    EXPECT_EQ(longest.length, 28u);
}

}  // namespace
