// SPDX-License-Identifier: MIT
// The agent's command line read into its options: the table of switches lives in the
// application, the options it fills in the settings layer.
#include "app/CommandLine.h"

#include "support/AgentOptionsFixture.h"

#include <gtest/gtest.h>
#include <wx/cmdline.h>

namespace {

TEST_F(AgentOptionsTest, CommandLineTable)
{
    const char* argv[] = {"corvane-agent", "-s", "srv.example", "-l", "jo", "--open=sess", "-O",
                          "--proxy", "none", "--locale", "fr_FR", "http://start.example/"};
    wxCmdLineParser parser(static_cast<int>(std::size(argv)), const_cast<char**>(argv));
    DescribeCommandLine(parser);
    ASSERT_EQ(parser.Parse(false), 0);
    ApplyCommandLine(parser, options);
    EXPECT_EQ(options.server, "srv.example");
    EXPECT_EQ(options.user, "jo");
    EXPECT_EQ(options.open, "sess");
    EXPECT_EQ(options.proxy, "none");
    EXPECT_EQ(options.locale, "fr_FR");
    EXPECT_TRUE(options.onlyConnect);
    EXPECT_EQ(options.openUrl, "http://start.example/");
    // Table order, not command-line order.
    const std::vector<std::string> expected = {"O: server = srv.example", "O: user = jo", "O: open = sess",
                                               "O: proxy = none", "O: locale = fr_FR", "O: only-connect"};
    EXPECT_EQ(log.Lines(), expected);
}

TEST_F(AgentOptionsTest, CommandLineRefusesUnknownOptions)
{
    const char* argv[] = {"corvane-agent", "--no-such-option"};
    wxCmdLineParser parser(2, const_cast<char**>(argv));
    DescribeCommandLine(parser);
    EXPECT_NE(parser.Parse(false), 0);
}

}  // namespace
