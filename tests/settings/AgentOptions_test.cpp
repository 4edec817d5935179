// SPDX-License-Identifier: MIT
#include "settings/AgentOptions.h"

#include "base/UrlPasswords.h"
#include "settings/AgentPaths.h"
#include "support/AgentOptionsFixture.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

namespace {

TEST_F(AgentOptionsTest, OptionStrings)
{
    const struct {
        const char* text;
        char separator;
        wxString AgentOptions::*field;
        const char* value;
    } cases[] = {
        {"server=srv.example:4433;;no-sound", ';', &AgentOptions::server, "srv.example:4433"},
        {"profile=My%20Work", ';', &AgentOptions::profile, "My Work"},
        {"profile=a+b", ';', &AgentOptions::profile, "a+b"},
        {"profile=100%", ';', &AgentOptions::profile, "100%"},
        {"profile=%zz%4", ';', &AgentOptions::profile, "%zz%4"},
        {"profile=caf%C3%A9", ';', &AgentOptions::profile, "caf\xc3\xa9"},
        {"profile=x=y", ';', &AgentOptions::profile, "x=y"},
        {"url=http://a/b", ';', &AgentOptions::openUrl, "http://a/b"},
        {"open-url=http://c", ';', &AgentOptions::openUrl, "http://c"},
        {"image-pack=p1&link=l1", '&', &AgentOptions::imagePack, "p1"},
        {"image-pack=p1&link=l1", '&', &AgentOptions::link, "l1"},
        {"server=a;server=b", ';', &AgentOptions::server, "b"},
        {"unknown=1;server=kept", ';', &AgentOptions::server, "kept"},
    };
    for (const auto& c : cases) {
        AgentOptions fresh;
        ApplyOptionString(fresh, c.text, c.separator);
        EXPECT_EQ(fresh.*c.field, wxString::FromUTF8(c.value)) << c.text;
    }
}

TEST_F(AgentOptionsTest, SwitchesAndLogLines)
{
    ApplyOptionString(options, "server=srv;;no-sound;offline;only-connect;exchange-zone;bogus", ';');
    EXPECT_EQ(options.sound, -1);
    EXPECT_TRUE(options.offline);
    EXPECT_TRUE(options.onlyConnect);
    const std::vector<std::string> expected = {"O: server = srv", "O: no-sound", "O: offline",
                                               "O: only-connect", "O: exchange-zone", "O: bogus"};
    EXPECT_EQ(log.Lines(), expected);
    ApplyOptionString(options, "sound", ';');
    EXPECT_EQ(options.sound, 1);
}

TEST_F(AgentOptionsTest, PasswordNeverReachesTheLog)
{
    ApplyOptionString(options, "user=jo;password=s3cret", ';');
    EXPECT_EQ(options.password.ToText(), "s3cret");
    EXPECT_TRUE(log.Contains("O: password = ******"));
    EXPECT_EQ(log.Text().find("s3cret"), std::string::npos);
}

// A URL given to open keeps its password out of the log, wherever it comes from.
TEST_F(AgentOptionsTest, PasswordInsideAUrlNeverReachesTheLog)
{
    ApplyOptionString(options,
                      "open-url=https://jo:s3cret@portal.example/a;url=ftp://x:s3cret@f.example;"
                      "proxy=jo:s3cret@proxy.example:3128",
                      ';');
    EXPECT_EQ(options.openUrl, "ftp://x:s3cret@f.example");
    EXPECT_TRUE(log.Contains("O: proxy = jo:******@proxy.example:3128")) << log.Text();
    EXPECT_TRUE(log.Contains("O: open-url = https://jo:******@portal.example/a")) << log.Text();
    EXPECT_TRUE(log.Contains("O: url = ftp://x:******@f.example")) << log.Text();
    EXPECT_EQ(log.Text().find("s3cret"), std::string::npos);
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"https://jo:pw@h.example:8443/p?q=a@b", "https://jo:******@h.example:8443/p?q=a@b"},
        {"https://jo@h.example/", "https://jo@h.example/"},
        {"https://h.example/p?a=b:c@d", "https://h.example/p?a=b:c@d"},
        {"https://jo:p:w@h.example", "https://jo:******@h.example"},
        {"no url at all", "no url at all"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HideUrlPasswords(c.url), c.shown) << c.url;
}

// A link may choose how to connect, never which files the agent reads and writes.
TEST_F(AgentOptionsTest, LinkQueryCarriesConnectionOptionsOnly)
{
    const TempDir elsewhere;
    const wxString configBefore = AgentPaths::Get().ConfigLocation();
    AgentOptions fresh;
    ApplyUrlArgument(fresh, wxString::FromUTF8("corvane://cfg.example/?profile=Work&config=" + (elsewhere / "x.conf") +
                                               "&shared-dir=/tmp/s&cache-dir=/tmp/c&temp-dir=/tmp/t&portable&debug"
                                               "&browser-hook=x&service=HTTP@k&only-connect&open=crm&locale=fr"));
    EXPECT_EQ(fresh.profile, "Work");
    EXPECT_EQ(fresh.service, "HTTP@k");
    EXPECT_EQ(fresh.open, "crm");
    EXPECT_EQ(fresh.locale, "fr");
    EXPECT_TRUE(fresh.onlyConnect);
    EXPECT_EQ(fresh.browserHook, "");
    EXPECT_TRUE(fresh.serverFromLink && fresh.serviceFromLink);
    // The machine's DefaultOptions are trusted: what they set is no longer the link's.
    ApplyOptionString(fresh, "server=cfg.example;service=HTTP/cfg.example", ';');
    EXPECT_FALSE(fresh.serverFromLink || fresh.serviceFromLink);
    EXPECT_EQ(AgentPaths::Get().ConfigLocation(), configBefore);
    EXPECT_EQ(AgentPaths::Get().SharedDir(), "");
    EXPECT_EQ(AgentPaths::Get().CacheDir(), "");
    for (const char* name : {"config", "shared-dir", "cache-dir", "temp-dir", "portable", "debug", "browser-hook"})
        EXPECT_TRUE(log.Contains(std::string("O: ") + name + " ignored in a link")) << name;
}

TEST_F(AgentOptionsTest, PathOptionsGoToAgentPaths)
{
    ApplyOptionString(options, "shared-dir=/srv/shared;cache-dir=/srv/cache;config=alt.conf", ';');
    EXPECT_EQ(AgentPaths::Get().SharedDir(), "/srv/shared");
    EXPECT_EQ(AgentPaths::Get().CacheDir(), "/srv/cache");
    EXPECT_EQ(AgentPaths::Get().ConfigLocation(), "/opt/corvane/alt.conf");
}

TEST_F(AgentOptionsTest, UrlArguments)
{
    const wxString cwd = wxGetCwd();
    const struct {
        const char* argument;
        wxString openUrl;
        const char* server;
        const char* user;
        const char* password;
        const char* profile;
        bool offline;
    } cases[] = {
        {"https://portal.example/x?y=1", "https://portal.example/x?y=1", "", "", "", "", false},
        // A drive letter means nothing here: the name is relative like any other.
        {"C:\\Users\\jo\\page.html", "file:///" + cwd.Mid(1) + "/C:/Users/jo/page.html", "", "", "", "", false},
        {"docs/page.html", "file:///" + cwd.Mid(1) + "/docs/page.html", "", "", "", "", false},
        {"./a/../page.html", "file:///" + cwd.Mid(1) + "/page.html", "", "", "", "", false},
        {"/srv/www/index.html", "file:///srv/www/index.html", "", "", "", "", false},
        // A link that sets how to connect opens nothing: its password must not travel as a URL.
        {"corvane://jo:pw@cfg.example:4433/path?profile=Work%20Site&offline", "", "cfg.example:4433", "jo", "pw",
         "Work Site", true},
        {"corvane://cfg.example/", "", "cfg.example", "", "", "", false},
        {"corvane:?profile=Work", "", "", "", "", "Work", false},
        // Schemes have no case: a web address in capitals is opened, not read as a link.
        {"HTTP://upper.example/", "HTTP://upper.example/", "", "", "", "", false},
        {"mailto-like", "mailto-like", "", "", "", "", false},
    };
    for (const auto& c : cases) {
        AgentOptions fresh;
        ApplyUrlArgument(fresh, c.argument);
        EXPECT_EQ(fresh.openUrl, c.openUrl) << c.argument;
        EXPECT_EQ(fresh.server, c.server) << c.argument;
        EXPECT_EQ(fresh.serverFromLink, *c.server != '\0') << c.argument;
        EXPECT_EQ(fresh.user, c.user) << c.argument;
        EXPECT_EQ(fresh.password.ToText(), c.password) << c.argument;
        EXPECT_EQ(fresh.profile, c.profile) << c.argument;
        EXPECT_EQ(fresh.offline, c.offline) << c.argument;
    }
}

}  // namespace
