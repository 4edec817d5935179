// SPDX-License-Identifier: MIT
#include "ConfigFixture.h"

#include "config/ConfigurationCheck.h"

#include <gtest/gtest.h>

namespace {

// PatternsOverlap must be true exactly when some text matches both patterns. For example, "a?c"
// and "ab*" share "abc". "a?" matches only two-character texts, so it never overlaps "abc". The
// empty pattern matches only the empty text, which "?" rejects because "?" needs one character.
TEST(PatternsOverlap, SomeTextMatchesBoth)
{
    // One pair of wildcard patterns, and whether any text matches both of them.
    const struct {
        const char* first;
        const char* second;
        bool overlap;
    } cases[] = {
        {"https://a.example.com/*", "https://*.example.com/*", true},
        // "https://a.example.org/.example.com/" matches both.
        {"https://a.example.org/*", "https://*.example.com/*", true},
        {"http://a.example.com/*", "https://*.example.com/*", false},
        {"http://a/*", "https://*", false},
        {"*", "anything", true},
        {"a?c", "ab*", true},
        {"a?", "abc", false},
        {"https://x/*?", "https://x/", true},
        {"", "*", true},
        {"", "?", false},
    };
    for (const auto& c : cases) {
        // The trace names the pair, so a failure shows which case failed and in which order.
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(PatternsOverlap(c.first, c.second), c.overlap);
        // Overlap does not depend on argument order, so each pair is also checked with its
        // patterns swapped.
        EXPECT_EQ(PatternsOverlap(c.second, c.first), c.overlap);
    }
}

// Runs the checks with the portable-mode directories of ConfigFixture set up around them.
class ConfigurationCheck : public ConfigFixture {};

// Each case gives a document, the status CheckConfigurationDocument must return, and fragments
// that must each appear somewhere in its report. Fragments are matched as substrings, so the
// report may hold more lines than listed, and their order is not checked.
TEST_F(ConfigurationCheck, ReportsWhatTheAgentWouldMakeOfADocument)
{
    // The baseline document has no finding. Engine a is valid through TN_ENGINE_TYPE, and its URL
    // pattern lies inside its zone. The browser command uses only the known $(session_dir), and
    // package p has a 40-digit sha1 and is listed by the browser.
    const std::string clean = R"json({"browser": {"command": ["b", "--profile=$(session_dir)"], "packages": ["p"]},
      "packages": {"p": {"name": "P", "file": "p.zip", "sha1": "1111111111111111111111111111111111111111", "size": 1}},
      "configs": {"a": {"name": "A", "env": {"TN_ENGINE_TYPE": "worker"}, "zone-allow": ["https://*.example.com/*"],
                        "urls": ["https://a.example.com/*"]}}})json";
    // name labels the trace, document is the raw text or compressed bytes, and status is the
    // expected overall result.
    const struct {
        const char* name;
        std::string document;
        CheckStatus status;
        std::vector<std::string> lines;
    } cases[] = {
        {"clean", clean, kCheckClean,
         {"engine a: valid, name 'A'", "package p: needed by browser", "result: clean"}},
        {"compressed", GzipCompress(clean), kCheckClean, {"compressed: yes", "result: clean"}},
        {"tolerated comment", "{\n// a comment\n\"configs\": {}}", kCheckWarnings, {"line 2: warning:"}},
        {"broken", "{\n\"configs\": {\n\"a\": [1,,]\n}", kCheckErrors, {"line 3: error:"}},
        {"damaged compression", ZlibCompress(clean).substr(0, 20), kCheckErrors,
         {"error: the compressed document is damaged, truncated or too large"}},
        {"root not an object", "[1, 2]", kCheckErrors, {"error: the root is not an object"}},
        {"invalid engine", R"({"configs": {"x": {"name": "X"}, "../y": {"name": "Y", "command": ["y"]}}})",
         kCheckWarnings,
         {"engine x: invalid: it has neither a \"command\" nor a \"TN_ENGINE_TYPE\" in \"env\"",
          "engine ../y: invalid: its ID cannot be used as a directory name"}},
        {"dead URL pattern",
         R"({"configs": {"a": {"name": "A", "command": ["a"], "zone-allow": ["https://*.example.com/*"],
                               "urls": ["http://a.example.com/*", "https://b.example.com/*"]}}})",
         kCheckWarnings,
         {"warning: engine a: \"urls\" pattern 'http://a.example.com/*' is outside every \"zone-allow\""}},
        // Under the host rule no URL of another host reaches the zone through its path.
        {"URL pattern of another host",
         R"({"configs": {"a": {"name": "A", "command": ["a"], "zone-allow": ["https://*.example.com/*"],
                               "urls": ["https://a.example.org/*"]}}})",
         kCheckWarnings,
         {"warning: engine a: \"urls\" pattern 'https://a.example.org/*' is outside every \"zone-allow\""}},
        {"patterns that can cross the host",
         R"({"configs": {"a": {"name": "A", "command": ["a"], "zone-allow": ["*://*.example.com/*", "https://*"],
                               "zone-deny": ["https://*.bad.example.com*"], "urls": ["*.example.com/*"]}}})",
         kCheckWarnings,
         {"warning: engine a: \"zone-allow\" pattern '*://*.example.com/*' can match another host's URL through its "
          "path; write it as scheme://host/...",
          "warning: engine a: \"zone-deny\" pattern 'https://*.bad.example.com*' can match",
          "warning: engine a: \"urls\" pattern '*.example.com/*' can match"}},
        {"misspelt keys",
         R"({"configs": {"a": {"name": "A", "command": ["a"], "zone_allow": ["https://a.example.com/*"],
                               "Urls": [], "colour": "red"}}, "package": {}})",
         kCheckWarnings,
         {"warning: engine a: unknown key \"zone_allow\", the agent ignores it (did you mean \"zone-allow\"?)",
          "warning: engine a: unknown key \"Urls\", the agent ignores it (did you mean \"urls\"?)",
          "warning: engine a: unknown key \"colour\", the agent ignores it\n",
          "warning: the document: unknown key \"package\", the agent ignores it (did you mean \"packages\"?)"}},
        {"values of the wrong type",
         R"({"browser": {"command": "b", "user-homepage": "yes"},
             "packages": {"p": {"name": "P", "file": "p.zip", "sha1": "11", "size": -1, "prefetch": 1},
                          "q": {"name": "Q", "file": "q.zip", "sha1": "111111111111111111111111111111111111111g",
                                "size": 1.5, "patch_size": "3"}},
             "configs": {"a": {"name": "A", "command": ["a", 1], "zone-allow": "https://*.example.com/*",
                               "env": ["X=1"]}}})",
         kCheckWarnings,
         {"warning: the browser: \"command\" must be a list of strings",
          "warning: the browser: \"user-homepage\" must be true or false",
          "warning: package p: \"sha1\" must be 40 hexadecimal digits",
          "warning: package p: \"size\" must be a whole number of bytes, not negative",
          "warning: package p: \"prefetch\" must be true or false",
          "warning: package q: \"sha1\" must be 40 hexadecimal digits",
          "warning: package q: \"size\" must be a whole number of bytes, not negative",
          "warning: package q: \"patch_size\" must be a whole number of bytes, not negative",
          "warning: engine a: \"command\" must be a list of strings",
          "warning: engine a: \"zone-allow\" must be a list of strings",
          "warning: engine a: \"env\" must be an object"}},
        {"no engine", R"({"configs": {}})", kCheckWarnings, {"warning: the document: \"configs\" defines no engine"}},
        {"no configs", R"({"packages": {}})", kCheckWarnings, {"warning: the document: \"configs\" defines no engine"}},
        {"shared engine names and a browser without command",
         R"({"browser": {"homepage": "https://www.example.com/"},
             "configs": {"a": {"name": "Web", "command": ["a"]}, "b": {"name": "Web", "command": ["b"]}}})",
         kCheckWarnings,
         {"warning: engine b: has the name 'Web' of engine a",
          "warning: the browser: has no \"command\", so no browser is started"}},
        {"empty zone", R"({"configs": {"a": {"name": "A", "command": ["a"], "zone-allow": []}}})", kCheckWarnings,
         {"warning: engine a: \"zone-allow\" is empty, the engine accepts no URL"}},
        {"unknown variables",
         R"json({"configs": {"a": {"name": "A", "command": ["a", "--profile=$(sesion_dir)/$(data)"],
                               "env": {"CV_HOME": "$(home)"}}}})json",
         kCheckWarnings,
         {"warning: engine a: \"command\" uses $(sesion_dir), which the agent does not know",
          "warning: engine a: \"env\" CV_HOME uses $(home), which the agent does not know"}},
        {"unknown package", R"({"configs": {"a": {"name": "A", "command": ["a"], "packages": ["nope"]}}})",
         kCheckWarnings, {"warning: engine a needs package 'nope', which the document does not define"}},
    };
    // The cases show the severity scale. A tolerated comment, an invalid engine, a misspelt key or
    // a wrongly typed value only warn. Unparsable JSON, a root that is not an object, or a damaged
    // compressed form are errors. A gzip form of the clean document stays clean and is reported as
    // compressed, while cutting its zlib form to 20 bytes makes it damaged. The "colour" fragment
    // ends in a line break, so no "did you mean" suggestion may follow it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The report is gathered in a wxString and searched below as UTF-8.
        wxString out;
        EXPECT_EQ(CheckConfigurationDocument(c.document, out), c.status);
        const std::string text = out.utf8_string();
        // Each fragment is looked for on its own, and a miss prints both the fragment and the full
        // report.
        for (const std::string& line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << text;
    }
}

TEST_F(ConfigurationCheck, LivePatternsThatKeepToTheirHostAreNotReported)
{
    wxString out;
    EXPECT_EQ(CheckConfigurationDocument(R"({"configs": {"a": {"name": "A", "command": ["a"],
        "zone-allow": ["https://*.example.com/*", "file:///*/sites/*", "https://*"], "zone-deny": ["*"],
        "urls": ["https://b.example.com/*", "file:///*/sites/office/*"]}}})", out),
              kCheckClean);
    // No line of the report may contain "warning", not only the host-crossing ones.
    EXPECT_EQ(out.Find("warning"), wxNOT_FOUND) << out;
}

}  // namespace
