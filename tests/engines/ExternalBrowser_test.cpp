// SPDX-License-Identifier: MIT
#include "engines/ExternalBrowser.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

struct FixedDiscovery : BrowserDiscovery {
    wxString DefaultBrowserId() override { return id; }
    wxString DesktopEntryCommand(const wxString& desktopId) override { return desktopId == id ? exec : wxString(); }
    wxString id;
    wxString exec;
};

std::vector<std::string> Utf8(const std::vector<wxString>& arguments)
{
    std::vector<std::string> result;
    for (const wxString& argument : arguments)
        result.push_back(argument.utf8_string());
    return result;
}

constexpr char kHostileUrl[] = "http://x.example/a b\"c $(id) `id` ;d";

TEST(ExternalBrowser, TheUrlIsAlwaysOneArgument)
{
    const std::string url = "http://w.example/";
    const struct {
        const char* name;
        const char* configured;
        const char* desktopId;
        const char* exec;
        std::vector<std::string> arguments;  // empty: nothing can run
        const char* failure = "";            // then why, after "in external browser: "
    } cases[] = {
        {"configured without %1", "recorder --new-tab", "", "", {"recorder", "--new-tab", url}},
        {"configured with quoted %1", "recorder \"%1\" --raise", "", "", {"recorder", url, "--raise"}},
        {"configured with %1 twice", "recorder --a=%1 %1", "", "", {"recorder", "--a=" + url, url}},
        {"configured quoting kept", "'/opt/my browser/run' -x", "", "", {"/opt/my browser/run", "-x", url}},
        {"configured agent", "/usr/bin/Corvane-Agent --browser-hook=default %1", "", "", {"x-www-browser", url}},
        {"configured former name", "/opt/TARNEL/bin/x", "", "", {"x-www-browser", url}},
        {"desktop entry", "", "firefox-esr.desktop", "/usr/lib/firefox-esr/firefox-esr %u",
         {"/usr/lib/firefox-esr/firefox-esr", url}},
        {"desktop field codes", "", "b.desktop", "browser --icon %i %U --class=%c %%x", {"browser", "--icon", url,
                                                                                          "--class=", "%x"}},
        {"desktop entry of the agent", "", "Corvane-Agent-URL.desktop", "corvane-agent %u", {"x-www-browser", url}},
        {"desktop entry running the agent", "", "links.desktop", "/usr/bin/corvane-agent --browser-hook=default %u",
         {"x-www-browser", url}},
        {"configured wins over the desktop", "recorder", "b.desktop", "browser %u", {"recorder", url}},
        {"nothing found", "", "", "", {}, "no browser found"},
        {"configured blank", "  ", "", "", {}, "no browser found"},
        {"desktop id without entry", "", "gone.desktop", "", {}, "no browser found"},
        // A browser is named but its command line cannot be split: the user is told it failed.
        {"configured unbalanced quote", "recorder \"%1", "", "", {}, "command failed"},
        {"desktop entry unbalanced quote", "", "b.desktop", "browser 'x %u", {}, "command failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedDiscovery discovery;
        discovery.id = c.desktopId;
        discovery.exec = c.exec;
        const ExternalBrowserCommand command = BuildExternalBrowserCommand(c.configured, url, discovery);
        EXPECT_EQ(Utf8(command.arguments), c.arguments);
        const std::string failure = c.failure;
        EXPECT_EQ(command.failure.utf8_string(),
                  failure.empty() ? "" : "Failed to open " + url + " in external browser: " + failure + ".");
        if (!failure.empty()) {
            wxString message;
            EXPECT_FALSE(StartExternalBrowser(command, url, message));
            EXPECT_EQ(message, command.failure);
        }
    }

    FixedDiscovery none;
    const ExternalBrowserCommand hostile =
        BuildExternalBrowserCommand("recorder %1 --after", wxString::FromUTF8(kHostileUrl), none);
    EXPECT_EQ(Utf8(hostile.arguments), (std::vector<std::string>{"recorder", kHostileUrl, "--after"}));
}

TEST(ExternalBrowser, StartsTheProgramWithExactlyTheseArguments)
{
    TempDir dir;
    const std::string recorder = dir / "recorder";
    const std::string record = dir / "arguments";
    WriteFile(recorder, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + record + ".part\nmv " +
                            record + ".part " + record + "\n");
    ASSERT_EQ(chmod(recorder.c_str(), 0700), 0);

    FixedDiscovery none;
    const std::string hostile = std::string(kHostileUrl) + " $(touch " + (dir / "pwned") + ")";
    const wxString url = wxString::FromUTF8(hostile);
    wxString message;
    ASSERT_TRUE(StartExternalBrowser(BuildExternalBrowserCommand("'" + recorder + "' --first", url, none), url,
                                     message));
    ASSERT_TRUE(WaitFor("the recorder", 20, [&] { return Exists(record); }));
    EXPECT_EQ(ReadFile(record), "--first\n" + hostile + "\n");
    EXPECT_FALSE(Exists(dir / "pwned"));

    EXPECT_FALSE(StartExternalBrowser(BuildExternalBrowserCommand(dir / "missing-browser", url, none), url, message));
    EXPECT_EQ(message, "Failed to open " + url + " in external browser: command failed.");
}

}  // namespace
