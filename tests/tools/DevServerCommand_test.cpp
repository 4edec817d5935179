// SPDX-License-Identifier: MIT
#include "CommandParser.h"
#include "FaultPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace devserver;

namespace {

// Brackets make empty arguments visible: {"a", ""} gives "[a][]".
std::string Join(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += "[" + word + "]";
    return text;
}

TEST(DevServerCommand, ParsesCommandLines)
{
    // One row per line: whether it parses and, if so, the verb, the bracketed arguments and the
    // text left after them.
    const struct {
        const char* line;
        bool ok;
        const char* verb;
        const char* args;  // each argument in brackets
        // Text after the last argument, kept whole with its spaces; HELLO and SET take one
        // argument before it, FEAT none, and a double space leaves a leading space in it.
        const char* tail;
    } cases[] = {
        {"QUIT", true, "QUIT", "", ""},
        {"GET KW-CONFIG", true, "GET", "[KW-CONFIG]", ""},
        {"GET PACKAGE 'a b.zip'", true, "GET", "[PACKAGE][a b.zip]", ""},
        {"AUTH SIMPLE-PLAIN 'it''s a' ''", true, "AUTH", "[SIMPLE-PLAIN][it's a][]", ""},
        // Texts without a space travel unquoted even with quotes in them.
        {"AUTH SIMPLE-PLAIN it's 'x", true, "AUTH", "[SIMPLE-PLAIN][it's]['x]", ""},
        {"AUTH SIMPLE-PLAIN 'a' b", true, "AUTH", "[SIMPLE-PLAIN]['a'][b]", ""},
        {"GET PACKAGE 'a b", true, "GET", "[PACKAGE]['a][b]", ""},
        {"GET PACKAGE 'a b'c", true, "GET", "[PACKAGE]['a][b'c]", ""},
        {"HELLO KW/1.0 Corvane agent version 1.1 talking", true, "HELLO", "[KW/1.0]",
         "Corvane agent version 1.1 talking"},
        {"SET SERVER host:8443", true, "SET", "[SERVER]", "host:8443"},
        {"SET STRUCT-FORMAT  ZJSON", true, "SET", "[STRUCT-FORMAT]", " ZJSON"},
        {"FEAT PLATFORM-LINUX-6.1,ARCH-64", true, "FEAT", "", "PLATFORM-LINUX-6.1,ARCH-64"},
        {"", false, "", "", ""},
        {"get KW-CONFIG", false, "", "", ""},
        {" QUIT", false, "", "", ""},
        {"GET  KW-CONFIG", false, "", "", ""},
        {"GET KW-CONFIG ", false, "", "", ""},
        {"GET ", false, "", "", ""},
        {"HELLO  KW/1.0", false, "", "", ""},
    };
    // Failing rows cover an empty line, a lowercase verb, a leading space, a doubled or trailing
    // space and a verb with nothing after its space.
    for (const auto& c : cases) {
        ParsedCommand command;
        std::string error;
        const bool ok = ParseCommandLine(c.line, command, error);
        ASSERT_EQ(ok, c.ok) << "line '" << c.line << "': " << error;
        // A rejected line must always come with an error message.
        if (!ok) {
            EXPECT_FALSE(error.empty()) << c.line;
            continue;
        }
        EXPECT_EQ(command.verb, c.verb) << c.line;
        EXPECT_EQ(Join(command.args), c.args) << c.line;
        EXPECT_EQ(command.tail, c.tail) << c.line;
    }
}

// Credentials are the method and exactly two more words; fewer, an empty last word from a trailing
// space, or extra words are rejected.
TEST(DevServerCommand, ParsesOutputCredentials)
{
    // Rows give the parsed method and its first and second words, quoting removed and doubled
    // quotes joined into one.
    const struct {
        const char* data;
        bool ok;
        const char* method;
        const char* first;
        const char* second;
    } cases[] = {
        {"SIMPLE-PLAIN ann pw", true, "SIMPLE-PLAIN", "ann", "pw"},
        // A password is quoted when it holds a quote, even without a space.
        {"SIMPLE-PLAIN ann 'it''s'", true, "SIMPLE-PLAIN", "ann", "it's"},
        {"SIMPLE-PLAIN 'ann smith' 'a b'", true, "SIMPLE-PLAIN", "ann smith", "a b"},
        {"SIMPLE-PLAIN o'brien ''", true, "SIMPLE-PLAIN", "o'brien", ""},
        {"KRB5 HTTP@host YWJj", true, "KRB5", "HTTP@host", "YWJj"},
        {"SIMPLE-PLAIN ann", false, "", "", ""},
        {"SIMPLE-PLAIN ann ", false, "", "", ""},
        {"SIMPLE-PLAIN ann a b", false, "", "", ""},
        {"SIMPLE-PLAIN", false, "", "", ""},
    };
    for (const auto& c : cases) {
        OutputCredentials credentials;
        std::string error;
        ASSERT_EQ(ParseOutputCredentials(c.data, credentials, error), c.ok) << c.data << ": " << error;
        // Failing rows check only the return value; the out-parameter's content is left unchecked.
        if (!c.ok)
            continue;
        EXPECT_EQ(credentials.method, c.method) << c.data;
        EXPECT_EQ(credentials.first, c.first) << c.data;
        EXPECT_EQ(credentials.second, c.second) << c.data;
    }
}

// The log form drops quoting from the user, replaces a SIMPLE-PLAIN password with **** and a KRB5
// ticket with its length: "YWJjZA==" has 8 characters.
TEST(DevServerCommand, LogFormHidesResponsesAndTickets)
{
    EXPECT_EQ(CommandForLog("AUTH SIMPLE-PLAIN 'ann smith' 'top secret'"), "AUTH SIMPLE-PLAIN ann smith ****");
    // With a doubled space the empty first argument leaves only the masked response.
    EXPECT_EQ(CommandForLog("AUTH SIMPLE-PLAIN  'x y'"), "AUTH SIMPLE-PLAIN ****");
    EXPECT_EQ(CommandForLog("AUTH KRB5 HTTP@host YWJjZA=="), "AUTH KRB5 HTTP@host <ticket of 8 characters>");
    EXPECT_EQ(CommandForLog("GET KW-CONFIG"), "GET KW-CONFIG");
}

// A spec is a command pattern, "=", then a fault with its value; a pattern ending in "*" matches
// by prefix, and "*" alone matches every command.
TEST(DevServerCommand, FaultSpecs)
{
    FaultPlan plan;
    std::string error;
    ASSERT_TRUE(plan.Add("GET PACKAGE *=close-after:10", error)) << error;
    ASSERT_TRUE(plan.Add("FEAT*=raw:-400 no: really", error)) << error;
    ASSERT_TRUE(plan.Add("*=stall:5", error)) << error;
    // Faults add up per command: "GET PACKAGE a.zip" gets close-after 10 from its own pattern and
    // stall 5 from "*".
    const ReplyFaults package = plan.ForCommand("GET PACKAGE a.zip");
    ASSERT_TRUE(package.closeAfter.has_value());
    EXPECT_EQ(*package.closeAfter, 10u);
    EXPECT_EQ(package.stallMs, 5);
    EXPECT_FALSE(package.rawStatus.has_value());
    // The raw status is everything after "raw:", including the later colon.
    EXPECT_EQ(plan.ForCommand("FEAT X").rawStatus.value_or(""), "-400 no: really");
    EXPECT_FALSE(plan.ForCommand("GET KW-CONFIG").closeAfter.has_value());

    // Rejected: no "=", an empty pattern, a missing, non-numeric, negative or oversized value, an
    // unknown fault, and a value on wrong-digest, which takes none.
    for (const char* bad : {"close-after:10", "=stall:1", "*=stall", "*=stall:x", "*=stall:-1", "*=explode",
                            "*=wrong-digest:1", "*=stall:99999999999"}) {
        // Cleared so each bad spec's non-empty check sees only its own message.
        error.clear();
        EXPECT_FALSE(plan.Add(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace
