// SPDX-License-Identifier: MIT
// The engine host's window titles: the engine's name, then the page's title, or where the page
// is from when it has none.
#include "WindowTitle.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowTitle, NamesTheEngineAndThePage)
{
    const struct {
        const char* pageTitle;
        const char* url;
        const char* expected;
    } cases[] = {
        {"Orders", "https://legacy.example.com/orders", "Supplier portal - Orders"},
        {"", "https://legacy.example.com:8443/orders?id=1#top", "Supplier portal - legacy.example.com"},
        {"", "http://user:secret@intra.example.com/", "Supplier portal - intra.example.com"},
        {"", "http://[::1]:8080/x", "Supplier portal - [::1]"},
        {"", "file:///srv/pages/public/target.html", "Supplier portal - target.html"},
        {"", "file:///srv/pages/My%20notes.html", "Supplier portal - My notes.html"},
        {"", "file:///srv/pages/public/", "Supplier portal - public"},
        {"", "file:///", "Supplier portal"},
        {"", "about:blank", "Supplier portal"},
        {"", "", "Supplier portal"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowTitle("Supplier portal", c.pageTitle, c.url), c.expected) << c.url;
}

}  // namespace
