// SPDX-License-Identifier: MIT
#include "ui/AgentMenu.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

namespace {

// Which commands the menu offers, and whether Reload can be chosen.
TEST(AgentMenu, ReloadIsOfferedWhenItCanConnect)
{
    const struct {
        const char* name;
        MenuState state;
        bool reloadShown;
        bool reloadEnabled;
    } cases[] = {
        {"no configuration", {false, true, false, false}, false, false},
        {"connected", {true, true, false, false}, true, true},
        {"connected, engines running", {true, true, true, false}, true, false},
        {"offline start without parameters", {true, false, false, true}, true, true},
        {"neither connected nor offline", {true, false, false, false}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wxMenu menu;
        FillMenu(menu, c.state);
        const wxMenuItem* reload = menu.FindItem(kMenuReloadConfiguration);
        EXPECT_EQ(reload != nullptr, c.reloadShown);
        EXPECT_EQ(reload != nullptr && reload->IsEnabled(), c.reloadEnabled);
        EXPECT_NE(menu.FindItem(kMenuQuit), nullptr);
    }
}

}  // namespace
