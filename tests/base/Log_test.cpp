// SPDX-License-Identifier: MIT
#include "base/Log.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

namespace {

// The rules hold whichever way a caller logs: 8-bit printf, a wide string, wide formatting.
TEST(Log, LineRulesForEveryEntryPoint)
{
    const struct {
        const char* name;
        void (*log)(const std::string& message);
    } entryPoints[] = {
        {"LogPrintf", [](const std::string& m) { LogPrintf("%s", m.c_str()); }},
        {"LogPrintf with the secret as argument",
         [](const std::string& m) {
             const size_t cut = m.find(' ', 9) + 1;  // after ">> AUTH <method>"
             LogPrintf("%s%s", m.substr(0, cut).c_str(), m.substr(cut).c_str());
         }},
        {"LogLine", [](const std::string& m) { LogLine(wxString::FromUTF8(m)); }},
        {"LogPrintfWide", [](const std::string& m) { LogPrintfWide("%s", wxString::FromUTF8(m)); }},
    };
    const struct {
        const char* message;
        const char* logged;
        const char* secret;  // nowhere in the log; empty: nothing to hide
    } cases[] = {
        {"plain line", "plain line", ""},
        {"one newline\n", "one newline", ""},
        {">> AUTH SIMPLE-PLAIN 'jo smith' 'it''s secret'", ">> AUTH SIMPLE-PLAIN ******", "secret"},
        {">> AUTH SIMPLE-PLAIN 'jo smith' 'it''s secret'\n", ">> AUTH SIMPLE-PLAIN ******", "secret"},
        {">> AUTH SIMPLE-PLAIN ", ">> AUTH SIMPLE-PLAIN ******", ""},
        {">> AUTH KRB5 YIIBdgYJKoZIhvcSAQICAQBuggFl", ">> AUTH KRB5 ******", "YII"},
        {">> AUTH KRB5 'HTTP@server one' YIIBdgYJKoZIhvcSAQICAQBuggFl", ">> AUTH KRB5 'HTTP@server one' ******",
         "YII"},
        {" >> AUTH SIMPLE-PLAIN x", " >> AUTH SIMPLE-PLAIN x", ""},
    };
    for (const auto& entry : entryPoints) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(entry.name) + ": " + c.message);
            LogCapture capture;
            entry.log(c.message);
            ASSERT_EQ(capture.Lines().size(), 1u) << capture.Text();
            EXPECT_EQ(capture.Lines()[0], c.logged);
            if (*c.secret != '\0') {
                EXPECT_EQ(capture.Text().find(c.secret), std::string::npos) << capture.Text();
            }
        }
    }
}

TEST(Log, TwoTrailingNewlinesKeepOneInsideTheLine)
{
    LogCapture capture;
    LogPrintf("two\n\n");
    EXPECT_EQ(capture.Text().substr(capture.Text().find(": ") + 2), "two\n\n");
}

TEST(Log, CutsAtTheLineBufferAndWritesWideText)
{
    LogCapture capture;
    LogPrintf("%s", std::string(10000, 'x').c_str());
    LogPrintfWide("wide %s %d", wxString::FromUTF8("caf\xc3\xa9"), 7);
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), kLogLineBytes - 1);
    EXPECT_EQ(lines[1].find("wide caf"), 0u);
}

// The log is UTF-8 whatever the language: texts the agent formats, wide texts and the
// framework's own messages keep their accents, and a character the line limit cuts is dropped
// whole.
TEST(Log, Utf8WhateverTheLanguage)
{
    const std::string accented = "R\xc3\xa9solution du nom du serveur \xe2\x80\x94 \xc3\xa0 l'\xc3\xa9" "cole";
    for (const wxLanguage language : {wxLANGUAGE_FRENCH, wxLANGUAGE_ENGLISH_UK, wxLANGUAGE_DEFAULT}) {
        SCOPED_TRACE(static_cast<int>(language));
        std::unique_ptr<wxLocale> locale;
        if (language != wxLANGUAGE_DEFAULT) {
            locale = std::make_unique<wxLocale>();
            ASSERT_TRUE(locale->Init(language, wxLOCALE_DONT_LOAD_DEFAULT));
        }
        LogCapture capture;
        LogPrintf("%u/%u: %s", 1u, 10u, accented.c_str());
        LogPrintfWide("wide %s", wxString::FromUTF8(accented));
        wxLogWarning("%s", wxString::FromUTF8(accented));
        LogPrintf("caf\xe9 in Latin-1");
        LogPrintf("%s\xc3\xa9", std::string(kLogLineBytes - 2, 'x').c_str());
        const std::vector<std::string> lines = capture.Lines();
        ASSERT_EQ(lines.size(), 5u) << capture.Text();
        EXPECT_EQ(lines[0], "1/10: " + accented);
        EXPECT_EQ(lines[1], "wide " + accented);
        EXPECT_NE(lines[2].find(accented), std::string::npos) << lines[2];
        EXPECT_EQ(lines[3], "caf\xc3\xa9 in Latin-1");
        EXPECT_EQ(lines[4], std::string(kLogLineBytes - 2, 'x'));
    }
}

TEST(Log, UnwritableLogKeepsThePreviousOne)
{
    LogCapture capture;
    OpenLogFile("/proc/corvane-no-such-dir/agent.log");
    LogPrintf("still here");
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Unable to open log file: /proc/corvane-no-such-dir/agent.log");
    EXPECT_EQ(lines[1], "still here");
}

// The log is the owner's alone: created 0600, a planted link is not followed, and a file of
// another user (the debug log lives in the shared temporary directory) is not used.
TEST(Log, FileIsPrivateAndNeverALinkOrSomeoneElses)
{
    const TempDir dir;
    LogCapture capture;

    OpenLogFile(wxString::FromUTF8(dir / "own.log"));
    LogPrintf("mine");
    struct stat info {};
    ASSERT_EQ(stat((dir / "own.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    OpenLogFile(wxString::FromUTF8(capture.Path()));

    WriteFile(dir / "target.txt", "untouched");
    std::filesystem::create_symlink(dir / "target.txt", dir / "link.log");
    OpenLogFile(wxString::FromUTF8(dir / "link.log"));
    LogPrintf("after the link");
    EXPECT_EQ(ReadFile(dir / "target.txt"), "untouched");
    EXPECT_TRUE(capture.Contains("after the link")) << "the previous log stays in use";

    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    WriteFile(dir / "theirs.log", "their lines");
    ASSERT_EQ(chown((dir / "theirs.log").c_str(), 65534, 65534), 0);
    OpenLogFile(wxString::FromUTF8(dir / "theirs.log"));
    LogPrintf("after their file");
    EXPECT_EQ(ReadFile(dir / "theirs.log"), "their lines");
    EXPECT_TRUE(capture.Contains("after their file"));
}

// A named pipe planted at the log's path (the debug log lives in the shared temporary
// directory) can hold neither start-up nor the log: whether somebody reads it or not, the open
// returns and the pipe is not used.
TEST(Log, PlantedPipeNeitherBlocksNorIsUsed)
{
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "somebody reads the pipe" : "nobody reads the pipe");
        const TempDir dir;
        LogCapture capture;
        const std::string pipe = dir / "corvane-log.txt";
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        const int readEnd = reader ? open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        auto opening = std::async(std::launch::async, [&] { OpenLogFile(wxString::FromUTF8(pipe)); });
        const bool returned = opening.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!returned) {
            // Let the blocked open go before failing.
            close(open(pipe.c_str(), O_RDONLY | O_NONBLOCK));
            opening.wait();
        }
        EXPECT_TRUE(returned) << "opening the log waited for a reader of the pipe";
        LogPrintf("after the pipe");
        EXPECT_TRUE(capture.Contains("after the pipe")) << "the previous log stays in use";
        if (readEnd >= 0) {
            char byte;
            EXPECT_LE(read(readEnd, &byte, 1), 0) << "nothing went into the pipe";
            close(readEnd);
        }
    }
}

TEST(Log, MissingDirectoriesOfTheLogAreTheOwnersAlone)
{
    const TempDir dir;
    LogCapture capture;
    const mode_t saved = umask(0);
    OpenLogFile(wxString::FromUTF8(dir / "Corvane/data/agent.log"));
    umask(saved);
    OpenLogFile(wxString::FromUTF8(capture.Path()));
    for (const char* made : {"Corvane", "Corvane/data"}) {
        struct stat info {};
        ASSERT_EQ(stat((dir / made).c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
}

TEST(Log, NothingIsWrittenWhileLoggingIsOff)
{
    LogCapture capture;
    EnableLogging(false);
    LogPrintf("dropped");
    EnableLogging(true);
    LogPrintf("kept");
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"kept"});
}

}  // namespace
