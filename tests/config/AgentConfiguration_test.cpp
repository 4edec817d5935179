// SPDX-License-Identifier: MIT
#include "ConfigFixture.h"

#include "config/CacheStateFile.h"
#include "support/LogCapture.h"

#include <wx/ffile.h>

#include <chrono>

namespace {

// Wraps a package body under the single id "p" beside an empty configs section, so each document
// holds exactly one package candidate. The body is pasted in as raw text, so the caller must pass
// JSON.
std::string WithPackage(const std::string& body)
{
    return R"({"packages": {"p": )" + body + R"(}, "configs": {}})";
}

// Builds a document with one engine under the given id and no packages. Both id and body are
// pasted in as raw text.
std::string WithEngine(const std::string& id, const std::string& body)
{
    return R"({"packages": {}, "configs": {")" + id + R"(": )" + body + "}}";
}

// Returns the single engine, whichever list it landed in. The EXPECT_EQ records a failure when
// engines and invalidEngines together hold anything but one entry.
const EngineConfig& OnlyEngine(const AgentConfiguration& c)
{
    // A valid engine is looked for first; only when engines is empty is the list taken from
    // invalidEngines.
    const auto& list = c.engines.empty() ? c.invalidEngines : c.engines;
    EXPECT_EQ(c.engines.size() + c.invalidEngines.size(), 1u);
    return *list.front();
}

class AgentConfigurationTest : public ConfigFixture {};

TEST_F(AgentConfigurationTest, PackageValidity)
{
    // Each row gives a document, whether its one package survives, and the expected name, patch
    // presence and prefetch. The last three are checked only for kept rows. The table shows that a
    // missing name reads as the text "null", while an empty one drops the package. Prefetch stays
    // true unless the document gives the boolean false, so a numeric 0 leaves it true. A null
    // patch_file still yields a patch.
    const struct {
        const char* what;
        std::string document;
        bool kept;
        const char* name;
        bool patch;
        bool prefetch;
    } cases[] = {
        {"complete", WithPackage(R"({"name": "P", "file": "p.zip", "sha1": "s", "size": 3})"), true, "P", false, true},
        {"no name", WithPackage(R"({"file": "p.zip", "sha1": "s", "size": 3})"), true, "null", false, true},
        {"empty name", WithPackage(R"({"name": "", "file": "p.zip", "sha1": "s", "size": 3})"), false, "", false, true},
        {"size 0", WithPackage(R"({"name": "P", "file": "p.zip", "sha1": "s", "size": 0})"), false, "", false, true},
        {"no size", WithPackage(R"({"name": "P", "file": "p.zip", "sha1": "s"})"), false, "", false, true},
        {"empty sha1", WithPackage(R"({"name": "P", "file": "p.zip", "sha1": "", "size": 3})"), false, "", false, true},
        {"size beyond 32 bits", WithPackage(R"({"name": "P", "file": "p.zip", "sha1": "s", "size": 4294967296})"),
         false, "", false, true},
        {"good patch",
         WithPackage(R"({"name": "P", "file": "p.zip", "sha1": "s", "size": 3, "patch_file": "p.bsdiff",
                         "patch_sha1": "t", "patch_size": 2, "prefetch": false})"),
         true, "P", true, false},
        {"patch size 0",
         WithPackage(R"({"name": "P", "file": "p.zip", "sha1": "s", "size": 3, "patch_file": "p.bsdiff",
                         "patch_sha1": "t", "patch_size": 0})"),
         false, "", false, true},
        {"patch_file null",
         WithPackage(R"({"name": "P", "file": "p.zip", "sha1": "s", "size": 3, "patch_file": null,
                         "patch_sha1": "t", "patch_size": 2})"),
         true, "P", true, true},
        {"prefetch not boolean", WithPackage(R"({"name": "P", "file": "p.zip", "sha1": "s", "size": 3, "prefetch": 0})"),
         true, "P", false, true},
        {"file outside the cache",
         WithPackage(R"({"name": "P", "file": "../../p.zip", "sha1": "s", "size": 3})"), false, "", false, true},
        {"not an object", WithPackage("7"), false, "", false, true},
    };
    for (const auto& c : cases) {
        const auto configuration = BuildConfiguration(c.document);
        // A rejected package drops only itself: the document still counts as configured in every
        // row.
        ASSERT_TRUE(configuration->configured) << c.what;
        ASSERT_EQ(configuration->packages.size(), c.kept ? 1u : 0u) << c.what;
        if (!c.kept)
            continue;
        const EnginePackage& package = *configuration->packages.front();
        EXPECT_EQ(package.name, c.name) << c.what;
        EXPECT_EQ(package.patch != nullptr, c.patch) << c.what;
        EXPECT_EQ(package.prefetch, c.prefetch) << c.what;
    }
}

// The package id comes from the key ("p"). The directory sits under PackagesDir(), and the file
// and the patch resolve into CacheDir(). Building creates both base directories but not the
// per-package one.
TEST_F(AgentConfigurationTest, PackageFieldsAndPlaces)
{
    const auto c = BuildConfiguration(WithPackage(
        R"({"name": "P", "file": "p.zip", "sha1": "s", "size": 3, "patch_file": "p.bsdiff", "patch_sha1": "t", "patch_size": 2})"));
    ASSERT_EQ(c->packages.size(), 1u);
    const EnginePackage& p = *c->packages.front();
    EXPECT_EQ(p.id, "p");
    EXPECT_EQ(p.directory, PackagesDir() + "/p");
    EXPECT_EQ(p.file.localPath, CacheDir() + "/p.zip");
    EXPECT_EQ(p.patch->localPath, CacheDir() + "/p.bsdiff");
    EXPECT_EQ(p.patch->size, 2u);
    EXPECT_EQ(p.patch->sha1, "t");
    EXPECT_TRUE(Exists(PackagesDir()));
    EXPECT_TRUE(Exists(CacheDir()));
    EXPECT_FALSE(Exists(PackagesDir() + "/p")) << "the package directory itself is not created";
    // PackageAt indexes into packages and gives nullptr past the end: with one package, index 1 is
    // already out of range.
    EXPECT_EQ(c->PackageAt(0), &p);
    EXPECT_EQ(c->PackageAt(1), nullptr);
}

// The rows show these rules. A missing zone-allow reads as "*", but an explicit empty array stays
// empty. A non-string entry resets that whole list: zone-allow goes back to "*", and urls or
// zone-deny go to empty, without touching the other lists. A command with a non-string entry is
// emptied, and the engine stays valid only if env gives a non-empty TN_ENGINE_TYPE. A non-object
// body or an empty engine type makes it invalid.
TEST_F(AgentConfigurationTest, EngineReadings)
{
    const struct {
        const char* what;
        std::string body;
        bool valid;
        const char* command;
        const char* urls;
        const char* zoneAllow;
        const char* zoneDeny;
    } cases[] = {
        {"no zone-allow", R"({"command": ["run"]})", true, "run", "", "*", ""},
        {"empty zone-allow", R"({"command": ["run"], "zone-allow": []})", true, "run", "", "", ""},
        {"number in zone-allow", R"({"command": ["run"], "zone-allow": ["a", 1]})", true, "run", "", "*", ""},
        {"number in urls", R"({"command": ["run"], "urls": ["a", 2]})", true, "run", "", "*", ""},
        {"number in zone-deny", R"({"command": ["run"], "zone-deny": ["a", 3], "zone-allow": ["b"]})", true, "run", "",
         "b", ""},
        {"lists", R"({"command": ["run", "-x"], "urls": ["u1", "u2"], "zone-allow": ["a"], "zone-deny": ["d"]})", true,
         "run|-x", "u1|u2", "a", "d"},
        {"number in command with engine type", R"({"command": ["run", 5], "env": {"TN_ENGINE_TYPE": "ie"}})", true, "",
         "", "*", ""},
        {"number in command", R"({"command": ["run", 5]})", false, "", "", "*", ""},
        {"empty engine type", R"({"env": {"TN_ENGINE_TYPE": ""}})", false, "", "", "*", ""},
        {"command not an array", R"({"command": "run", "env": {"TN_ENGINE_TYPE": "x"}})", true, "", "", "*", ""},
        {"not an object", "[]", false, "", "", "*", ""},
    };
    for (const auto& c : cases) {
        const auto configuration = BuildConfiguration(WithEngine("e", c.body));
        ASSERT_TRUE(configuration->configured) << c.what;
        const EngineConfig& engine = OnlyEngine(*configuration);
        EXPECT_EQ(engine.valid, c.valid) << c.what;
        EXPECT_EQ(wxJoin(engine.command, '|'), c.command) << c.what;
        EXPECT_EQ(wxJoin(engine.urls, '|'), c.urls) << c.what;
        EXPECT_EQ(wxJoin(engine.zoneAllow, '|'), c.zoneAllow) << c.what;
        EXPECT_EQ(wxJoin(engine.zoneDeny, '|'), c.zoneDeny) << c.what;
        // Every engine keeps a back pointer to the configuration that built it, valid or not.
        EXPECT_EQ(engine.owner, configuration.get());
        // None of these bodies has a name, so each one reads as the text "null".
        EXPECT_EQ(engine.name, "null") << c.what;
    }
}

// Only some values are expanded. The command entry "$(exec)/../data/run" becomes DataDir() +
// "/run", so "$(exec)/.." is resolved away. Settings values keep "$(data)" literally. In env,
// "$(packages)" is expanded but "$(session_dir)" is left in place. Non-string values ("n": 5, "N":
// 1) are dropped from the maps, not reported.
TEST_F(AgentConfigurationTest, EngineMapsAndExpansion)
{
    const auto c = BuildConfiguration(WithEngine("e", R"js({"name": "E", "command": ["$(exec)/../data/run"],
        "settings": {"prefs/a.ini": "x=$(data)", "n": 5, "b.ini": "y"}, "settings_base64": {"sub/c.bin": "AA=="},
        "env": {"P": "$(packages)/lib", "S": "$(session_dir)/x", "N": 1}, "packages": ["p", "q"],
        "file-substitution-list": ["prefs/a.ini"]})js"));
    const EngineConfig& e = OnlyEngine(*c);
    EXPECT_EQ(wxJoin(e.command, '|'), DataDir() + "/run");
    EXPECT_EQ(e.settings, (TextMap{{"b.ini", "y"}, {"prefs/a.ini", "x=$(data)"}})) << "settings are not expanded";
    EXPECT_EQ(e.settingsBase64, (TextMap{{"sub/c.bin", "AA=="}}));
    EXPECT_EQ(e.env, (TextMap{{"P", PackagesDir() + "/lib"}, {"S", "$(session_dir)/x"}}));
    EXPECT_EQ(wxJoin(e.packages, '|'), "p|q");
    EXPECT_EQ(wxJoin(e.fileSubstitutionList, '|'), "prefs/a.ini");
}

// The log line format is "KwConfigEngine <id> '<name>' [<valid as 0 or 1>]". The empty "bad"
// engine therefore logs as 'null' [0].
TEST_F(AgentConfigurationTest, EngineLogLine)
{
    LogCapture log;
    BuildConfiguration(R"({"packages": {}, "configs": {"good": {"name": "Good", "command": ["x"]}, "bad": {}}})");
    EXPECT_TRUE(log.Contains("KwConfigEngine good 'Good' [1]")) << log.Text();
    EXPECT_TRUE(log.Contains("KwConfigEngine bad 'null' [0]")) << log.Text();
}

// Four engines split two and two. "web" is valid through its command and "Web2" through its engine
// type. "old" has no command and "../up" has a path-like id, so both are invalid, even though
// "../up" has a command.
TEST_F(AgentConfigurationTest, LookupByIdWithAndWithoutInvalidEngines)
{
    const auto c = BuildConfiguration(R"({"packages": {}, "configs": {
        "web": {"command": ["a"]}, "old": {"name": "no command"}, "Web2": {"env": {"TN_ENGINE_TYPE": "t"}},
        "../up": {"command": ["a"]}}})");
    ASSERT_EQ(c->engines.size(), 2u);
    ASSERT_EQ(c->invalidEngines.size(), 2u);
    // Lookup is exact and case-sensitive, so "WEB" misses. Invalid engines are found only when
    // includeInvalid is true, and an empty id matches nothing.
    const struct {
        const char* id;
        bool includeInvalid;
        const char* found;
    } cases[] = {
        {"web", false, "web"},  {"web", true, "web"},    {"WEB", true, nullptr},    {"old", false, nullptr},
        {"old", true, "old"},   {"Web2", false, "Web2"}, {"../up", true, "../up"}, {"", true, nullptr},
    };
    for (const auto& c2 : cases) {
        const EngineConfig* engine = c->FindConfig(c2.id, c2.includeInvalid);
        if (!c2.found)
            EXPECT_EQ(engine, nullptr) << c2.id;
        else
            EXPECT_TRUE(engine && engine->id == c2.found) << c2.id;
    }
}

// hasBrowser follows the presence of a browser command key, even one holding a number, in which
// case the command is left empty. Without that key, hasBrowser is false, yet homepage and
// user-homepage are still read. A non-string in packages empties the list. A non-string homepage
// or a non-boolean user-homepage falls back to empty or false.
TEST_F(AgentConfigurationTest, BrowserSection)
{
    const struct {
        const char* what;
        std::string browser;
        bool hasBrowser;
        const char* command;
        const char* packages;
        const char* homepage;
        bool userHomepage;
    } cases[] = {
        {"none", "", false, "", "", "", false},
        {"command a number", R"("browser": {"command": 3, "packages": ["b"]},)", true, "", "b", "", false},
        {"no command", R"("browser": {"packages": ["b"], "homepage": "h", "user-homepage": true},)", false, "", "", "h",
         true},
        {"number in packages", R"js("browser": {"command": ["$(packages)/b"], "packages": ["b", 1]},)js", true,
         "PACKAGES/b", "", "", false},
        {"homepage not a string", R"("browser": {"homepage": 5, "user-homepage": "yes"},)", false, "", "", "", false},
    };
    for (const auto& c : cases) {
        const auto configuration = BuildConfiguration("{" + c.browser + R"("packages": {}, "configs": {}})");
        ASSERT_TRUE(configuration->configured) << c.what;
        // PACKAGES stands in the table for the fixture's packages directory, which is only known
        // at run time. It is swapped in before comparing against the expanded browser command.
        wxString command = c.command;
        command.Replace("PACKAGES", PackagesDir());
        EXPECT_EQ(configuration->hasBrowser, c.hasBrowser) << c.what;
        EXPECT_EQ(wxJoin(configuration->browserCommand, '|'), command) << c.what;
        EXPECT_EQ(wxJoin(configuration->browserPackages, '|'), c.packages) << c.what;
        EXPECT_EQ(configuration->homepage, c.homepage) << c.what;
        EXPECT_EQ(configuration->userHomepage, c.userHomepage) << c.what;
        EXPECT_TRUE(configuration->browserSettingsBase64.empty());
    }
}

TEST_F(AgentConfigurationTest, MissingSectionsReadAsEmpty)
{
    // A packages section given as an array and configs given as a number are read as empty. The
    // document still counts as configured.
    for (const char* document : {"{}", R"({"packages": [], "configs": 5})"}) {
        const auto c = BuildConfiguration(document);
        EXPECT_TRUE(c->configured) << document;
        EXPECT_TRUE(c->packages.empty() && c->engines.empty() && c->invalidEngines.empty()) << document;
    }
}

// The store's read hook seeds the cache state before packages are stamped. Afterwards, the
// unrelated "old" entry must survive. "p", its file and its patch file must carry fresh stamps,
// and the rejected "bad" package must leave no trace. That gives exactly two entries under
// "packages": old and p.
TEST_F(AgentConfigurationTest, PackagesAreStampedOverTheCacheState)
{
    TestCacheStore store;
    store.read = [](AgentConfiguration& c) {
        c.cacheState["packages"]["old"] = 12;
        c.cacheState["cache"]["p.zip"] = 34;
    };
    // The before and after stamps bracket the build, so each new stamp must fall within them. This
    // holds whatever clock resolution CurrentCacheTimeStamp uses.
    const auto before = CurrentCacheTimeStamp();
    const auto c = BuildConfiguration(R"({"packages": {
        "p": {"name": "P", "file": "p.zip", "sha1": "s", "size": 3, "patch_file": "p.diff", "patch_sha1": "t", "patch_size": 1},
        "bad": {"name": "B", "file": "b.zip", "sha1": "", "size": 3}}, "configs": {}})", store);
    const auto after = CurrentCacheTimeStamp();
    const auto& state = c->cacheState;
    EXPECT_EQ(state["packages"]["old"], 12);
    for (const auto& stamp : {state["packages"]["p"], state["cache"]["p.zip"], state["cache"]["p.diff"]}) {
        ASSERT_TRUE(stamp.is_number_integer()) << state.dump();
        EXPECT_GE(stamp.get<int64_t>(), before);
        EXPECT_LE(stamp.get<int64_t>(), after);
    }
    EXPECT_FALSE(state["cache"].contains("b.zip")) << "discarded packages are not stamped";
    EXPECT_EQ(state["packages"].size(), 2u);
}

// Stamps must fit in the range 0 to 2147483646. Worked cases: 2147483646 passes through unchanged,
// while 2147483647 and -5 both become -1.
TEST_F(AgentConfigurationTest, TimeStampsOutsideTheRangeAreMinusOne)
{
    EXPECT_EQ(CacheTimeStamp(0), 0);
    EXPECT_EQ(CacheTimeStamp(2147483646), 2147483646);
    EXPECT_EQ(CacheTimeStamp(2147483647), -1);
    EXPECT_EQ(CacheTimeStamp(-5), -1);
}

// The document is cut off inside "configs". The result is unconfigured and empty, and the cache
// state stays null. The store's read hook never runs, so the cache state is read only after a
// successful parse.
TEST_F(AgentConfigurationTest, AnInvalidDocumentReadsNothing)
{
    bool cacheRead = false;
    TestCacheStore store;
    store.read = [&cacheRead](AgentConfiguration&) { cacheRead = true; };
    const auto c = BuildConfiguration(R"({"packages": {"p": {"name": "P", "file": "p", "sha1": "s", "size": 1}}, "configs": )", store);
    EXPECT_FALSE(c->configured);
    EXPECT_TRUE(c->packages.empty());
    EXPECT_TRUE(c->cacheState.is_null());
    EXPECT_FALSE(cacheRead);
}

// A backup is read from a gzip-compressed file, and no cache store is involved, so cacheState
// stays null. A truncated file, a missing path and a directory each give an unconfigured result.
TEST_F(AgentConfigurationTest, BuildsFromTheBackupFileWithoutTouchingTheCacheState)
{
    const std::string document = GzipCompress(R"({"packages": {}, "configs": {"web": {"command": ["a"]}}})");
    WriteFile(program / "backup.json", document);
    // Nothing to read the cache state from: a backup never touches it.
    const auto c = AgentConfiguration::FromBackupFile(wxString::FromUTF8(program / "backup.json"));
    EXPECT_TRUE(c->configured);
    EXPECT_NE(c->FindConfig("web", false), nullptr);
    EXPECT_TRUE(c->cacheState.is_null());

    WriteFile(program / "broken.json", "{\"configs\": ");
    EXPECT_FALSE(AgentConfiguration::FromBackupFile(wxString::FromUTF8(program / "broken.json"))->configured);
    EXPECT_FALSE(AgentConfiguration::FromBackupFile(wxString::FromUTF8(program / "missing.json"))->configured);
    EXPECT_FALSE(AgentConfiguration::FromBackupFile(wxString::FromUTF8(program.Path()))->configured) << "a directory";
}

// The user's own homepage from userSettings.ini ([general] homepage) replaces the configured one
// only when user-homepage is true. If it is false or absent, the configured page is used.
TEST_F(AgentConfigurationTest, HomePageFollowsTheUserOnlyWhenAllowed)
{
    WriteFile(DataDir() + "/userSettings.ini", "[general]\nhomepage=https://mine.example/\n");
    const struct {
        const char* browser;
        const char* homepage;
    } cases[] = {
        {R"({"homepage": "https://corp.example/", "user-homepage": true})", "https://mine.example/"},
        {R"({"homepage": "https://corp.example/", "user-homepage": false})", "https://corp.example/"},
        {R"({"homepage": "https://corp.example/"})", "https://corp.example/"},
    };
    for (const auto& c : cases) {
        const auto configuration = BuildConfiguration(std::string(R"({"browser": )") + c.browser + "}");
        EXPECT_EQ(configuration->HomePage(), c.homepage) << c.browser;
    }
    // With no homepage key in the user file, even the permissive browser section falls back to the
    // configured page.
    WriteFile(DataDir() + "/userSettings.ini", "[general]\nstartup=homepage\n");
    EXPECT_EQ(BuildConfiguration(std::string(R"({"browser": )") + cases[0].browser + "}")->HomePage(),
              "https://corp.example/");
}

}  // namespace
