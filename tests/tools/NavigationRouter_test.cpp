// SPDX-License-Identifier: MIT
// The engine host's navigation rules: what is held for the agent, and what each answer does.
#include "NavigationRouter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Kind = WindowAction::Kind;

constexpr char kPage[] = "file:///srv/office/links.html";
constexpr char kOther[] = "https://legacy.example.com/orders";

TEST(NavigationRouter, HoldsWhatTheAgentDidNotRouteHereAndLetsTheRestOn)
{
    NavigationRouter router("");
    const int window = router.AddWindow("office", kPage);
    std::string request;
    struct Case {
        const char* current;
        const char* url;
        bool goesOn;
    };
    const Case cases[] = {
        {"", kPage, true},                                   // the first URL, routed here
        {kPage, "file:///srv/office/links.html#part", true},  // a jump inside the page
        {kPage, kPage, true},                                // a reload
        {kPage, "about:blank", true},                        // the host's own pages
        {kPage, "file:///srv/office/other.html", false},
        {kPage, kOther, false},
        {"https://a.example/x#1", "https://a.example/y#1", false},
    };
    for (const Case& c : cases) {
        request.clear();
        EXPECT_EQ(router.Navigating(window, c.current, c.url, request), c.goesOn) << c.current << " -> " << c.url;
        EXPECT_EQ(request.empty(), c.goesOn) << c.url;
    }
    ASSERT_FALSE(router.Navigating(window, kPage, kOther, request));
    EXPECT_EQ(request, std::string(kOther) + "\x1E" "office\x1E" "w1\x1E" "DisplayError\x1E" "0");
    // A new window asks for its reserved number, with the opener's engine.
    EXPECT_EQ(router.NewWindow(window, kOther), std::string(kOther) + "\x1E" "office\x1E" "w2\x1E" "DisplayError\x1E" "0");
    // The browser's own windows belong to no engine: the agent chooses among all of them.
    const int own = router.AddWindow(router.OwnEngine(), kPage);
    ASSERT_FALSE(router.Navigating(own, kPage, kOther, request));
    EXPECT_EQ(request, std::string(kOther) + "\x1E\x1E" "w3\x1E" "DisplayError\x1E" "0");
    // A standalone engine's program names its requesters after its engine, and takes no other
    // program's answer for its own.
    NavigationRouter standalone("legacy");
    const int first = standalone.AddWindow(standalone.OwnEngine(), kPage);
    ASSERT_FALSE(standalone.Navigating(first, kPage, kOther, request));
    EXPECT_EQ(request, std::string(kOther) + "\x1E" "legacy\x1E" "legacy:w1\x1E" "DisplayError\x1E" "0");
    EXPECT_TRUE(standalone.Error("w1").empty());
    EXPECT_EQ(standalone.Error("legacy:w1"), (std::vector<WindowAction>{{Kind::kShowError, first, "", ""}}));
    // A window the user closed is nobody's to route.
    router.RemoveWindow(window);
    EXPECT_TRUE(router.Navigating(window, kPage, kOther, request));
}

// Window 1 (engine "office", on kPage) asks about kOther, in place or for a new window (number
// 2); then the agent answers.
TEST(NavigationRouter, EachAnswerActsOnTheWindowThatAsked)
{
    using Answer = std::function<std::vector<WindowAction>(NavigationRouter&)>;
    struct Case {
        const char* name;
        bool newWindow;
        Answer answer;
        std::vector<WindowAction> expected;
    };
    const Case cases[] = {
        {"same engine, in place", false,
         [](NavigationRouter& r) { return r.WorkerUrl("office", kOther, "w1"); },
         {{Kind::kNavigate, 1, "office", kOther}}},
        {"other engine: its window opens, the asking one stays unless blank", false,
         [](NavigationRouter& r) { return r.WorkerUrl("legacy", kOther, "w1"); },
         {{Kind::kOpenWindow, 2, "legacy", kOther}, {Kind::kCloseIfBlank, 1, "", ""}}},
        {"same engine, new window", true,
         [](NavigationRouter& r) { return r.WorkerUrl("office", kOther, "w2"); },
         {{Kind::kOpenWindow, 2, "office", kOther}}},
        {"other engine, new window: no blank window left", true,
         [](NavigationRouter& r) { return r.WorkerUrl("legacy", kOther, "w2"); },
         {{Kind::kOpenWindow, 2, "legacy", kOther}}},
        {"handled elsewhere", false, [](NavigationRouter& r) { return r.HandledWithoutYou("w1"); },
         {{Kind::kCloseIfBlank, 1, "", ""}}},
        {"handled elsewhere, new window never made", true,
         [](NavigationRouter& r) { return r.HandledWithoutYou("w2"); }, {}},
        {"error", false, [](NavigationRouter& r) { return r.Error("w1"); }, {{Kind::kShowError, 1, "", ""}}},
        {"error for a new window: shown by its opener", true, [](NavigationRouter& r) { return r.Error("w2"); },
         {{Kind::kShowError, 1, "", ""}}},
        {"a program without a browser gets its own answer as OpenUrl", false,
         [](NavigationRouter& r) { return r.PlainUrl(kOther); }, {{Kind::kNavigate, 1, "office", kOther}}},
        {"a URL nobody here asked for opens a window", false,
         [](NavigationRouter& r) { return r.WorkerUrl("public", "https://www.example.org/", ""); },
         {{Kind::kOpenWindow, 2, "public", "https://www.example.org/"}}},
        {"an unknown requester is no window", false,
         [](NavigationRouter& r) { return r.Error("w1x"); }, {}},
    };
    for (const Case& c : cases) {
        NavigationRouter router("");
        const int window = router.AddWindow("office", kPage);
        std::string request;
        if (c.newWindow)
            (void)router.NewWindow(window, kOther);
        else
            ASSERT_FALSE(router.Navigating(window, kPage, kOther, request));
        EXPECT_EQ(c.answer(router), c.expected) << c.name;
        // What the agent routed to a window loads there without going back to the agent.
        for (const WindowAction& action : c.expected) {
            if (action.kind == Kind::kNavigate || action.kind == Kind::kOpenWindow) {
                EXPECT_TRUE(router.Navigating(action.window, kPage, action.url, request)) << c.name;
                EXPECT_EQ(router.EngineOf(action.window), action.engine) << c.name;
            }
        }
    }
}

}  // namespace
