// SPDX-License-Identifier: MIT
// Registering the agent as the desktop's handler for web links with the real xdg-mime, in a
// desktop of the test's own (XDG directories below a temporary directory): the former handler,
// a desktop entry that records the URLs it is given, gets the links back on unregistering.
#include "platform/url_handler_registration.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr char kRecorder[] = "recorder.desktop";
constexpr char kOtherBrowser[] = "other-browser.desktop";

// Points the XDG variables of this process (and so of xdg-mime) below a temporary directory,
// with no desktop environment xdg-utils would hand the work to; restores them afterwards.
class PrivateDesktop {
public:
    explicit PrivateDesktop(const TempDir& root)
    {
        Set("HOME", root / "home");
        Set("XDG_CONFIG_HOME", root / "config");
        Set("XDG_DATA_HOME", root / "data");
        Set("XDG_DATA_DIRS", root / "system");
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "BROWSER"})
            Set(name, std::nullopt);
        for (const char* dir : {"home", "config", "data/applications", "system", "bin"})
            fs::create_directories(root / dir);
        // The agent is on the PATH, as installed: xdg-mime passes over a default whose program
        // it cannot find.
        fs::create_symlink(BuiltProgram("corvane-agent"), root / "bin/corvane-agent");
        const char* path = std::getenv("PATH");
        Set("PATH", (root / "bin") + ":" + (path ? path : "/usr/bin:/bin"));
    }
    ~PrivateDesktop()
    {
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

private:
    void Set(const std::string& name, const std::optional<std::string>& value)
    {
        const char* old = std::getenv(name.c_str());
        saved.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

    std::map<std::string, std::optional<std::string>> saved;
};

class UrlHandlerRegistrationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The former browser: a script that writes down each URL it is given.
        WriteFile(root / "record", "#!/bin/sh\necho \"$1\" >> '" + (root / "opened") + "'\n");
        fs::permissions(root / "record", fs::perms::owner_all);
        InstallEntry(kRecorder, (root / "record") + " %u");
        InstallEntry(kOtherBrowser, "true %u");
        // The agent's own entry, as the build makes it for installing.
        const std::string entry = UrlHandlerRegistration::kDesktopEntry;
        fs::copy_file(std::string(CORVANE_BUILD_DIR) + "/share/applications/" + entry,
                      root / ("data/applications/" + entry));
        for (const char* scheme : UrlHandlerRegistration::kSchemes)
            SetDefault(kRecorder, scheme);
        // Where no list names a default, the desktop takes one from the system's cache, as
        // update-desktop-database writes it for the installed browsers.
        fs::create_directories(root / "system/applications");
        WriteFile(root / "system/applications/mimeinfo.cache",
                  std::string("[MIME Cache]\nx-scheme-handler/http=") + kOtherBrowser +
                      ";\nx-scheme-handler/https=" + kOtherBrowser + ";\n");
    }

    void InstallEntry(const std::string& id, const std::string& exec)
    {
        WriteFile(root / ("data/applications/" + id),
                  "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec +
                      "\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    }

    static void SetDefault(const std::string& id, const std::string& scheme)
    {
        ASSERT_EQ(RunProgram({"xdg-mime", "default", id, "x-scheme-handler/" + scheme}).exitCode, 0);
    }

    static std::string DefaultFor(const std::string& scheme)
    {
        std::string answer = RunProgram({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme}).output;
        while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' '))
            answer.pop_back();
        return answer;
    }

    static void ExpectDefaults(const std::string& id)
    {
        for (const char* scheme : UrlHandlerRegistration::kSchemes)
            EXPECT_EQ(DefaultFor(scheme), id) << scheme;
    }

    TempDir root;
    PrivateDesktop desktop{root};
    UrlHandlerRegistration registration;
    wxString message;
};

TEST_F(UrlHandlerRegistrationTest, RegisterTakesTheLinksAndUnregisterGivesThemBackToTheFormerHandler)
{
    ASSERT_TRUE(registration.Register(message)) << message;
    EXPECT_EQ(message, "Corvane is now the handler for web links.\n"
                       "--unregister-url-handler gives them back to recorder.desktop.");
    ExpectDefaults(UrlHandlerRegistration::kDesktopEntry);
    for (const char* scheme : UrlHandlerRegistration::kSchemes)
        EXPECT_EQ(UrlHandlerRegistration::FormerHandler(scheme), kRecorder) << scheme;

    // A second registration keeps the record of the handler from before the first.
    ASSERT_TRUE(registration.Register(message)) << message;
    EXPECT_EQ(message, "Corvane is already the handler for web links.");
    EXPECT_EQ(UrlHandlerRegistration::FormerHandler("https"), kRecorder);

    ASSERT_TRUE(registration.Unregister(message)) << message;
    EXPECT_EQ(message, "Corvane is no longer the handler for web links.\nWeb links go to recorder.desktop again.");
    ExpectDefaults(kRecorder);
    EXPECT_FALSE(Exists(UrlHandlerRegistration::RecordFile().ToStdString()));

    // The desktop really opens links with it again (xdg-open takes a graphical handler only
    // when a display is named; it does not connect to it).
    const ProcessResult opened = RunProgram({"xdg-open", "https://intranet.example.com/after?x=1"}, {{"DISPLAY", ":0"}});
    EXPECT_EQ(opened.exitCode, 0) << opened.output;
    EXPECT_EQ(ReadFile(root / "opened"), "https://intranet.example.com/after?x=1\n");
}

TEST_F(UrlHandlerRegistrationTest, WithoutItsDesktopEntryRegisteringChangesNothing)
{
    fs::remove(root / ("data/applications/" + std::string(UrlHandlerRegistration::kDesktopEntry)));
    EXPECT_FALSE(registration.Register(message));
    // The test runs from the build tree, whose translated entry the message points to.
    const std::string buildTree = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath().utf8_string();
    EXPECT_EQ(message, "Cannot make Corvane the handler for web links: "
                       "the desktop entry corvane-agent-url.desktop is not installed; this program runs from its "
                       "build tree: \"cmake --install " + buildTree + "\" (as root) installs it with its desktop entry");
    ExpectDefaults(kRecorder);
    EXPECT_FALSE(Exists(UrlHandlerRegistration::RecordFile().ToStdString()));
}

TEST_F(UrlHandlerRegistrationTest, AHandlerTheUserChoseSinceIsLeftAlone)
{
    ASSERT_TRUE(registration.Register(message)) << message;
    SetDefault(kOtherBrowser, "http");

    ASSERT_TRUE(registration.Unregister(message)) << message;
    EXPECT_EQ(DefaultFor("http"), kOtherBrowser);
    EXPECT_EQ(DefaultFor("https"), kRecorder);

    ASSERT_TRUE(registration.Unregister(message)) << message;
    EXPECT_EQ(message, "Corvane is not the handler for web links; nothing changed.");
    EXPECT_EQ(DefaultFor("http"), kOtherBrowser);
}

TEST_F(UrlHandlerRegistrationTest, ASchemeThatHadNoHandlerLosesOnlyTheAgentsDefault)
{
    ASSERT_TRUE(registration.Register(message)) << message;
    // As if https had had no handler: the record names none for it.
    WriteFile(UrlHandlerRegistration::RecordFile().ToStdString(), "[FormerHandler]\nhttp=recorder.desktop\nhttps=\n");
    const std::string list = root / "config/mimeapps.list";
    WriteFile(list, ReadFile(list) + "text/html=other-browser.desktop\n");

    ASSERT_TRUE(registration.Unregister(message)) << message;
    const std::string after = ReadFile(list);
    EXPECT_NE(after.find("x-scheme-handler/http=recorder.desktop\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("x-scheme-handler/https="), std::string::npos) << after;
    EXPECT_NE(after.find("text/html=other-browser.desktop\n"), std::string::npos) << after;
}

// The user's mimeapps.list is edited where it lies: a link into a dotfiles directory stays a
// link and the file keeps its mode. Success is reported only when the desktop agrees: a list it
// also reads that still names the agent makes the command fail and say so.
TEST_F(UrlHandlerRegistrationTest, UnregisteringEditsTheListInPlaceAndAsksTheDesktopAfterwards)
{
    const struct {
        const char* what;
        bool listIsALink;
        bool otherListNamesTheAgent;
        bool succeeds;
    } cases[] = {
        {"a linked list", true, false, true},
        {"another list still names the agent", false, true, false},
    };
    const std::string list = root / "config/mimeapps.list";
    const std::string dotfiles = root / "dotfiles/mimeapps.list";
    const std::string other = root / "data/applications/mimeapps.list";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(registration.Register(message)) << message;
        // As if neither scheme had had a handler: only the agent's default goes.
        WriteFile(UrlHandlerRegistration::RecordFile().ToStdString(), "[FormerHandler]\nhttp=\nhttps=\n");
        if (c.listIsALink) {
            fs::create_directories(root / "dotfiles");
            fs::rename(list, dotfiles);
            fs::create_symlink(dotfiles, list);
            fs::permissions(dotfiles, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        if (c.otherListNamesTheAgent)
            WriteFile(other, std::string("[Default Applications]\nx-scheme-handler/https=") +
                                 UrlHandlerRegistration::kDesktopEntry + "\n");

        EXPECT_EQ(registration.Unregister(message), c.succeeds) << message;
        const std::string after = ReadFile(list);
        EXPECT_EQ(after.find(UrlHandlerRegistration::kDesktopEntry), std::string::npos) << after;
        if (c.listIsALink) {
            EXPECT_TRUE(fs::is_symlink(list));
            EXPECT_EQ(fs::status(dotfiles).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            fs::remove(list);
            fs::rename(dotfiles, list);
        }
        if (c.otherListNamesTheAgent) {
            EXPECT_NE(message.Find("the desktop still opens https links with corvane-agent-url.desktop"),
                      wxNOT_FOUND)
                << message;
            fs::remove(other);
        }
        for (const char* scheme : UrlHandlerRegistration::kSchemes)
            SetDefault(kRecorder, scheme);
    }
}

}  // namespace
