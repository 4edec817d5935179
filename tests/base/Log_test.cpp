// SPDX-License-Identifier: MIT
#include "base/Log.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(Log, LineRules)
{
    const struct {
        const char* message;
        const char* logged;
    } cases[] = {
        {"plain", "plain"},
        {"one newline\n", "one newline"},
        {">> AUTH SIMPLE-PLAIN 'jo smith' 'it''s secret'", ">> AUTH SIMPLE-PLAIN ******"},
        {">> AUTH SIMPLE-PLAIN ", ">> AUTH SIMPLE-PLAIN ******"},
        {">> AUTH KRB5 YIIBdgYJKoZIhvcSAQICAQBuggFl", ">> AUTH KRB5 YIIBdgYJKoZIhvcSAQICAQBuggFl"},
        {" >> AUTH SIMPLE-PLAIN x", " >> AUTH SIMPLE-PLAIN x"},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        LogPrintf("%s", c.message);
        ASSERT_EQ(capture.Lines().size(), 1u) << c.message;
        EXPECT_EQ(capture.Lines()[0], c.logged);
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
