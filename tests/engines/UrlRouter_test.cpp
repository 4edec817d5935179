// SPDX-License-Identifier: MIT
// OpenUrl's decisions, with the application played by a host that records what it was asked.
#include "config/AgentConfiguration.h"
#include "config/CacheStateFile.h"
#include "config/EngineConfig.h"
#include "config/EnginePackage.h"
#include "config/PackageChecks.h"
#include "engines/TypedUrl.h"
#include "engines/UrlRouter.h"
#include "settings/AgentPaths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <functional>
#include <string>
#include <vector>

namespace {


// Every action of the router, one line each, in order.
struct RecordingHost : RoutingHost {
    AgentConfiguration* Configuration() const override { return configuration; }
    EnginePrograms* Programs() const override { return nullptr; }
    // Records the run as one "fetch" line, with the URL, the configuration ID in brackets and the
    // flags, and reports it as started. OpenBrowser's run has an empty URL, which gives "fetch  []
    // ..." with two spaces.
    bool StartOpenRun(const OpenRunRequest& run) override
    {
        Record("fetch " + run.url + " [" + run.configurationId + "] extract-only=" + (run.onlyExtract ? "1" : "0") +
               " display=" + (run.displayError ? "1" : "0") + (run.openBrowser ? " browser" : ""));
        return true;
    }
    void OpenWithEngine(EngineConfig& engine, const EngineOpenRequest& request, EngineOpenDone done) override
    {
        // " for <requester>" is added only when the request carries one, so lines for requests
        // that came from nobody end at the URL.
        Record("engine " + engine.id + " " + request.url + (request.requester.empty() ? "" : " for " + request.requester));
        // When engineAnswersLater is set, the callback is kept for the test to call afterwards.
        // Otherwise it is called at once with engineOpens and a fixed message, which the router
        // shows when engineOpens is false.
        if (engineAnswersLater)
            engineDone = std::move(done);
        else
            done(engineOpens, "Unable to start new browser process");
    }

    bool SendToBrowser(const wxString& command, const wxString& argument) override
    {
        // When browserRuns is false the send fails and nothing is recorded, so the router's
        // fallback is the only action left in the list.
        if (!browserRuns)
            return false;
        wxString shown = argument;
        // The 0x1E separator between arguments is shown as "|", so an expected line reads like
        // "R2|Access to ...".
        shown.Replace(wxString(wxUniChar(0x1E)), "|");
        Record("browser " + command + " " + shown);
        return true;
    }
    void ShowError(const wxString& message) override { Record("dialog " + message); }
    ExternalBrowserSetting ExternalBrowser() const override { return setting; }
    bool OpenInExternalBrowser(const wxString& url, const wxString& command, wxString& message) override
    {
        // " with <command>" appears only for a configured command. An empty command stands for the
        // desktop's browser.
        Record("external " + url + (command.empty() ? "" : " with " + command));
        // The message is filled on every call. The cases show it only where externalOpens is
        // false.
        message = "Failed to open " + url + " in external browser: command failed.";
        return externalOpens;
    }
    void Record(const wxString& line) { actions.push_back(line.utf8_string()); }

    // Set by SetUp and cleared by some tests to check what the router does without a
    // configuration.
    AgentConfiguration* configuration = nullptr;
    ExternalBrowserSetting setting;
    // Passed to the engine's callback as its success when the callback is called at once.
    bool engineOpens = true;
    bool engineAnswersLater = false;
    // Holds the callback only while engineAnswersLater is set; otherwise it stays empty.
    EngineOpenDone engineDone;
    bool externalOpens = true;
    bool browserRuns = true;
    std::vector<std::string> actions;
};

constexpr char kDocument[] = R"({
  "browser": {"homepage": "https://home.example.com/", "command": ["browser"],
              "packages": ["shell"]},
  "packages": {
    "shell": {"name": "Shell", "file": "shell.zip", "sha1": "3333333333333333333333333333333333333333",
              "size": 10, "prefetch": false},
    "base": {"name": "Base", "file": "base.zip", "sha1": "1111111111111111111111111111111111111111",
             "size": 10, "prefetch": false},
    "extra": {"name": "Extra", "file": "extra.zip", "sha1": "2222222222222222222222222222222222222222",
              "size": 10, "prefetch": false}
  },
  "configs": {
    "office": {"name": "Office", "env": {"TN_ENGINE_TYPE": "worker"}, "packages": ["base"],
               "zone-allow": ["https://*.example.com/*"], "urls": ["https://home.example.com/*"]},
    "portal": {"name": "Portal", "env": {"TN_ENGINE_TYPE": "worker"}, "packages": ["base", "extra"],
               "zone-allow": ["https://portal.example.net/*"]},
    "broken": {"name": "Broken", "zone-allow": ["*"]},
    "own": {"name": "Own", "command": ["own-program"], "zone-allow": ["https://own.example.net/*"]}
  }
})";

class UrlRouterTest : public testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(program / "portable-flag", "");
        AgentPaths::Get().ResetForTests(program.Path());
        wxMemoryBuffer bytes;
        // sizeof counts the terminating NUL, so 1 is taken off to leave only the JSON text in the
        // buffer.
        bytes.AppendData(kDocument, sizeof kDocument - 1);
        NoCacheState noState;
        configuration = AgentConfiguration::FromDocument(bytes, noState);
        // A document that parses but is not configured would make the router do nothing, as
        // NothingHappensWithoutAUsableConfiguration shows.
        ASSERT_TRUE(configuration && configuration->configured);
        // Base and shell are installed but extra is not. Office and the browser are therefore
        // ready, while portal still misses a package.
        Install("base");
        Install("shell");
        host.configuration = configuration.get();
    }
    // Resetting AgentPaths keeps this test's temporary directory from leaking into the next test.
    void TearDown() override { AgentPaths::Get().ResetForTests(); }

    void Install(const char* id)
    {
        // PackageAt returns nullptr past the last package, which ends the loop. Only the package
        // whose id matches is given a directory.
        for (size_t i = 0; EnginePackage* package = configuration->PackageAt(i); ++i) {
            if (package->id != id)
                continue;
            ASSERT_TRUE(wxFileName::Mkdir(package->directory, 0700, wxPATH_MKDIR_FULL));
            // The digest file written from the package's sha1 is what these tests rely on to have
            // the package count as present.
            WriteFile((package->directory + "/" + kPackageDigestFile).utf8_string(),
                      PackageDigestText(package->file.sha1).utf8_string());
        }
    }

    void RemovePackage(const char* id)
    {
        // The path is built from the parent of package 0's directory plus the id, which assumes
        // all packages share one parent.
        wxFileName::Rmdir(configuration->PackageAt(0)->directory.BeforeLast('/') + "/" + id, wxPATH_RMDIR_RECURSIVE);
        // Every package's stored answers are forgotten, so a cached check cannot still report the
        // removed package as present.
        for (size_t i = 0; EnginePackage* package = configuration->PackageAt(i); ++i)
            ForgetPackageAnswers(*package);
    }

    TempDir program;
    std::unique_ptr<AgentConfiguration> configuration;
    RecordingHost host;
    // Members are built in declaration order, so host exists before the router takes its
    // reference.
    UrlRouter router{host};
};

// By default the request names no configuration and is not strict.
OpenUrlRequest Request(const char* url, const char* id = "", bool strict = false)
{
    OpenUrlRequest request;
    request.url = url;
    request.configurationId = id;
    request.strictConfiguration = strict;
    return request;
}

// A requester makes the router also answer the browser, with DisplayError when displayError is set
// and with OpenUrlHandledWithoutYou otherwise, as the cases below show.
OpenUrlRequest FromBrowser(OpenUrlRequest request, const char* requester, bool displayError)
{
    request.requester = requester;
    request.displayError = displayError;
    return request;
}

// A navigation inside the engine `id`.
OpenUrlRequest InEngine(const char* id, const char* url)
{
    OpenUrlRequest request = Request(url, id);
    // Marks the request as a navigation inside engine id. The router answers true only when it
    // takes the URL away from that engine.
    request.fromEngine = true;
    return request;
}

OpenUrlRequest AfterFetch(OpenUrlRequest request)
{
    // With packages already fetched, missing packages become an error instead of a second fetch.
    request.packagesFetched = true;
    return request;
}

OpenUrlRequest NoExternal(OpenUrlRequest request)
{
    request.noExternalBrowser = true;
    return request;
}

// What the user types into "Open URL...": a scheme is added only where there is none, and it is
// the secure one when an engine's zones take the URL so.
TEST_F(UrlRouterTest, TypedUrlsGetTheSchemeAnEngineAccepts)
{
    const struct {
        const char* typed;
        const char* url;
    } cases[] = {
        {"www.example.com/news", "https://www.example.com/news"},
        {"  portal.example.net/a \n", "https://portal.example.net/a"},
        {"www.debian.org", "http://www.debian.org"},
        {"intranet:8080/app", "http://intranet:8080/app"},
        {"http://www.example.com/", "http://www.example.com/"},
        {"HTTPS://Other.example.org", "HTTPS://Other.example.org"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"-oops", "http://-oops"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompleteTypedUrl(*configuration, wxString::FromUTF8(c.typed)).utf8_string(), c.url) << c.typed;
}

TEST_F(UrlRouterTest, EveryRequestEndsInOneAction)
{
    // The first field allows an external browser and the second names its command. An empty
    // command means the desktop's browser.
    const ExternalBrowserSetting desktop{true, ""};
    const ExternalBrowserSetting configured{true, "recorder --new-tab"};
    const ExternalBrowserSetting forbidden{false, ""};
    // An empty URL goes to the home page, which office's urls take. "a.example.com/x" gets http
    // and so misses office's https zone, which sends it to the external browser. A named engine
    // that does not take the URL falls back to routing by URL unless the request is strict. "[]"
    // in a fetch line means the request named no configuration.
    const struct {
        const char* name;
        OpenUrlRequest request;
        ExternalBrowserSetting setting;
        bool result;
        std::vector<std::string> actions;
    } cases[] = {
        {"engine", Request("https://a.example.com/"), desktop, true, {"engine office https://a.example.com/"}},
        {"home page for an empty URL", Request(""), desktop, true, {"engine office https://home.example.com/"}},
        {"no scheme", Request("a.example.com/x"), desktop, true, {"external http://a.example.com/x"}},
        {"what would read as an option", Request("--kiosk=x:y"), desktop, false,
         {"dialog Access to --kiosk=x:y is not allowed."}},
        {"a scheme that is no scheme", FromBrowser(Request("1http://a.example.com/"), "R0", false), desktop, false,
         {"dialog Access to 1http://a.example.com/ is not allowed.", "browser OpenUrlHandledWithoutYou R0"}},
        {"unmatched to the desktop's browser", Request("https://www.example.org/"), desktop, true,
         {"external https://www.example.org/"}},
        {"unmatched to the configured browser", Request("https://www.example.org/"), configured, true,
         {"external https://www.example.org/ with recorder --new-tab"}},
        {"no external browser allowed", Request("https://www.example.org/"), forbidden, false,
         {"dialog Access to https://www.example.org/ is not allowed."}},
        {"no external browser asked", NoExternal(Request("https://www.example.org/")), desktop, false,
         {"dialog Access to https://www.example.org/ is not allowed."}},
        {"outside the named engine, strict", Request("https://a.example.com/", "portal", true), desktop, false,
         {"dialog Access to https://a.example.com/ is not allowed in the 'Portal' configuration."}},
        {"outside the named engine, not strict", Request("https://a.example.com/", "portal"), desktop, true,
         {"engine office https://a.example.com/"}},
        {"unknown ID, strict", Request("https://a.example.com/", "nosuch", true), desktop, false,
         {"dialog Unknown configuration ID: nosuch."}},
        {"unknown ID, not strict, no engine", Request("https://www.example.org/", "nosuch"), desktop, true,
         {"external https://www.example.org/"}},
        {"invalid engine, strict", Request("https://a.example.com/", "broken", true), desktop, false,
         {"dialog Engine configuration 'Broken' is not valid (engine may be unavailable on this OS)"}},
        {"missing packages fetched first", Request("https://portal.example.net/"), desktop, true,
         {"fetch https://portal.example.net/ [] extract-only=0 display=0"}},
        {"missing packages after the retrieval", AfterFetch(Request("https://portal.example.net/")), desktop, false,
         {"dialog Missing packages while trying to access https://portal.example.net/."}},
        {"refusal to a requester", FromBrowser(NoExternal(Request("https://www.example.org/")), "R1", false),
         desktop, false,
         {"dialog Access to https://www.example.org/ is not allowed.", "browser OpenUrlHandledWithoutYou R1"}},
        {"refusal shown by the browser", FromBrowser(NoExternal(Request("https://www.example.org/")), "R1", true),
         desktop, false, {"browser DisplayError R1|Access to https://www.example.org/ is not allowed."}},
        {"external browser for a requester", FromBrowser(Request("https://www.example.org/"), "R2", false), desktop,
         true, {"external https://www.example.org/", "browser OpenUrlHandledWithoutYou R2"}},
        {"engine for a requester", FromBrowser(Request("https://a.example.com/"), "R3", false), desktop, true,
         {"engine office https://a.example.com/ for R3"}},
        {"retrieval for a requester, errors to the browser",
         FromBrowser(Request("https://portal.example.net/", "portal"), "R4", true), desktop, true,
         {"fetch https://portal.example.net/ [portal] extract-only=0 display=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Host is shared by all cases, so its actions are cleared and its setting replaced before
        // each one.
        host.actions.clear();
        host.setting = c.setting;
        // The result is true when a target took the request (an engine, the external browser or a
        // fetch) and false for every refusal.
        EXPECT_EQ(router.OpenUrl(c.request), c.result);
        EXPECT_EQ(host.actions, c.actions);
    }
}

// An engine keeps what routing would give back to it, so that nothing it was handed comes back
// to the agent; whatever else it asks about is the agent's, refusals included.
TEST_F(UrlRouterTest, AnEngineKeepsItsOwnNavigationsOnly)
{
    const ExternalBrowserSetting desktop{true, ""};
    const ExternalBrowserSetting forbidden{false, ""};
    // Taken is true when the agent takes the navigation away from the engine. A URL the same
    // engine would get back stays with it and leaves no action. The refusal names Office because
    // the request carries that configuration ID. An unknown engine or an empty URL is left alone.
    const struct {
        const char* name;
        OpenUrlRequest request;
        ExternalBrowserSetting setting;
        bool taken;
        std::vector<std::string> actions;
    } cases[] = {
        {"own zone", InEngine("office", "https://a.example.com/"), desktop, false, {}},
        {"another engine's zone", InEngine("portal", "https://a.example.com/"), desktop, true,
         {"engine office https://a.example.com/"}},
        {"another engine's zone, its packages first", InEngine("office", "https://portal.example.net/"), desktop,
         true, {"fetch https://portal.example.net/ [office] extract-only=0 display=0"}},
        {"no engine's zone", InEngine("office", "https://www.example.org/"), desktop, true,
         {"external https://www.example.org/"}},
        {"refused", InEngine("office", "https://www.example.org/"), forbidden, true,
         {"dialog Access to https://www.example.org/ is not allowed in the 'Office' configuration."}},
        {"unknown engine", InEngine("nosuch", "https://a.example.com/"), desktop, false, {}},
        {"no URL", InEngine("office", ""), desktop, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.actions.clear();
        host.setting = c.setting;
        EXPECT_EQ(router.OpenUrl(c.request), c.taken);
        EXPECT_EQ(host.actions, c.actions);
    }
    host.configuration = nullptr;
    // Without a configuration the router has nothing to follow, so the engine keeps the
    // navigation.
    EXPECT_FALSE(router.OpenUrl(InEngine("portal", "https://a.example.com/"))) << "no agent's decision to follow";
}

TEST_F(UrlRouterTest, FailuresOfTheChosenTargetAreReportedOnce)
{
    // The engine's failure is shown once as a dialog, then the requester is told. The call still
    // returns false.
    host.engineOpens = false;
    EXPECT_FALSE(router.OpenUrl(FromBrowser(Request("https://a.example.com/"), "R1", false)));
    EXPECT_EQ(host.actions, (std::vector<std::string>{"engine office https://a.example.com/ for R1",
                                                      "dialog Unable to start new browser process",
                                                      "browser OpenUrlHandledWithoutYou R1"}));

    host.actions.clear();
    // With displayError set, the external browser's failure message goes to the browser through
    // DisplayError instead of a dialog.
    host.externalOpens = false;
    EXPECT_FALSE(router.OpenUrl(FromBrowser(Request("https://www.example.org/"), "R2", true)));
    EXPECT_EQ(host.actions,
              (std::vector<std::string>{"external https://www.example.org/",
                                        "browser DisplayError R2|Failed to open https://www.example.org/ in external "
                                        "browser: command failed."}));
}

TEST_F(UrlRouterTest, AnEngineThatAnswersLaterReportsItsFailureThen)
{
    host.engineAnswersLater = true;
    // True means the request is on its way. The failure is reported only when the callback runs.
    EXPECT_TRUE(router.OpenUrl(FromBrowser(Request("https://a.example.com/"), "R1", false)))
        << "on its way to the engine";
    EXPECT_EQ(host.actions, (std::vector<std::string>{"engine office https://a.example.com/ for R1"}));
    ASSERT_TRUE(host.engineDone);
    // Calling the kept callback late produces the same two reports as an immediate failure.
    host.engineDone(false, "Could not communicate with browser. Did it fail to start?");
    EXPECT_EQ(host.actions, (std::vector<std::string>{"engine office https://a.example.com/ for R1",
                                                      "dialog Could not communicate with browser. Did it fail to start?",
                                                      "browser OpenUrlHandledWithoutYou R1"}));
}

TEST_F(UrlRouterTest, WithoutABrowserTheFirstEngineOpensTheHomePage)
{
    // Without a browser, OpenBrowser opens the home page in office, the first engine, and leaves
    // no acknowledgement pending.
    configuration->hasBrowser = false;
    EXPECT_TRUE(router.OpenBrowser());
    EXPECT_EQ(host.actions, (std::vector<std::string>{"engine office https://home.example.com/"}));
    EXPECT_FALSE(router.AckPending()) << "no browser to acknowledge anything";

    // Without a home page the program starts on the page its own settings give it, instead of
    // a blank page its zones would refuse.
    host.actions.clear();
    // An empty home page is passed on as an empty URL, hence the trailing space in "engine office
    // ".
    configuration->homepage.clear();
    EXPECT_TRUE(router.OpenBrowser());
    EXPECT_EQ(host.actions, (std::vector<std::string>{"engine office "}));

    host.actions.clear();
    // With no engine left there is nothing to open the home page with, so the router shows a
    // dialog and returns false.
    configuration->engines.clear();
    EXPECT_FALSE(router.OpenBrowser());
    EXPECT_EQ(host.actions,
              (std::vector<std::string>{"dialog The configuration has no engine to open the home page with."}));
}

TEST_F(UrlRouterTest, NothingHappensWithoutAUsableConfiguration)
{
    // An unconfigured document and a missing configuration both make OpenUrl and OpenBrowser
    // return false without any action, not even a dialog.
    configuration->configured = false;
    EXPECT_FALSE(router.OpenUrl(Request("https://a.example.com/")));
    EXPECT_FALSE(router.OpenBrowser());
    host.configuration = nullptr;
    EXPECT_FALSE(router.OpenUrl(Request("https://a.example.com/")));
    EXPECT_TRUE(host.actions.empty());
}

TEST_F(UrlRouterTest, OpenRunReportsTellTheRequesterFirst)
{
    // With the second argument false, the requester gets OpenUrlHandledWithoutYou before the
    // dialog. With it true, as for R2, the message goes to the browser instead. An empty requester
    // gets only the dialog.
    router.ReportError("Unable to get the required packages", false, "R1", true);
    router.ReportError("Installation of the required components was cancelled by the user", true, "R2", true);
    router.ReportError("No requester", false, "", true);
    EXPECT_EQ(host.actions,
              (std::vector<std::string>{
                  "browser OpenUrlHandledWithoutYou R1", "dialog Unable to get the required packages",
                  "browser DisplayError R2|Installation of the required components was cancelled by the user",
                  "dialog No requester"}));
}

// Errors a requester wants shown by the browser, where the browser cannot show them: none runs,
// or the asking engine runs as a program of its own, which the browser knows nothing of. The
// agent shows them rather than lose them.
TEST_F(UrlRouterTest, AnErrorTheBrowserCannotShowIsShownByTheAgent)
{
    const std::string refusal = "dialog Access to https://www.example.org/ is not allowed.";
    // With no browser running, the DisplayError send fails, so the refusal is shown as a dialog
    // and nothing else is recorded.
    host.browserRuns = false;
    EXPECT_FALSE(router.OpenUrl(FromBrowser(NoExternal(Request("https://www.example.org/")), "w1", true)));
    EXPECT_EQ(host.actions, (std::vector<std::string>{refusal}));

    host.actions.clear();
    host.browserRuns = true;
    // The request names "own", whose entry has a command of its own. The refusal is therefore
    // shown as a dialog, and the requester only gets OpenUrlHandledWithoutYou.
    EXPECT_FALSE(router.OpenUrl(FromBrowser(NoExternal(Request("https://www.example.org/", "own")), "own:w1", true)));
    EXPECT_EQ(host.actions, (std::vector<std::string>{
                                 "dialog Access to https://www.example.org/ is not allowed in the 'Own' configuration.",
                                 "browser OpenUrlHandledWithoutYou own:w1"}));
}

TEST_F(UrlRouterTest, OpenBrowserFetchesTheBrowserPackagesFirst)
{
    // A timeout with nothing pending records no action.
    router.OnAckTimeout();
    EXPECT_TRUE(host.actions.empty());
    // Removing shell, the browser's package, makes OpenBrowser start a fetch with an empty URL and
    // the browser flag. Nothing waits for an acknowledgement while that fetch runs.
    RemovePackage("shell");
    EXPECT_TRUE(router.OpenBrowser());
    EXPECT_EQ(host.actions, (std::vector<std::string>{"fetch  [] extract-only=0 display=0 browser"}));
    EXPECT_FALSE(router.AckPending());
}

}  // namespace
