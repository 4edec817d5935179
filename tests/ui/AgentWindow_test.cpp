// SPDX-License-Identifier: MIT
// The agent's window where the desktop has no notification area: every command of the menu is a
// labelled button, and the window keeps room for them whatever the window manager does to it.
#include "support/Screenshot.h"

#include "ui/AgentMenu.h"
#include "ui/AgentWindow.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/menu.h>

namespace {

class MenuOfState : public TrayMenuOwner {
public:
    void BuildMenu(wxMenu& menu) const override { FillMenu(menu, state); }
    void OnMenuEvent(wxCommandEvent&) override {}

    MenuState state;
};

std::vector<wxButton*> ButtonsOf(wxWindow& window)
{
    std::vector<wxButton*> buttons;
    for (wxWindow* child : window.GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child))
            buttons.push_back(button);
        for (wxButton* inner : ButtonsOf(*child))
            buttons.push_back(inner);
    }
    return buttons;
}

TEST(AgentWindow, ButtonsKeepTheirLabelsAndRoom)
{
    MenuOfState owner;
    auto* window = new AgentWindow(owner);
    const struct {
        const char* name;
        bool configured;
        size_t buttons;
    } cases[] = {
        {"before any configuration", false, 2},
        {"with a configuration", true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner.state.configurationLoaded = c.configured;
        window->Rebuild();
        const std::vector<wxButton*> buttons = ButtonsOf(*window);
        ASSERT_EQ(buttons.size(), c.buttons);
        int width = 0;
        for (const wxButton* button : buttons) {
            EXPECT_FALSE(button->GetLabel().empty());
            EXPECT_GE(button->GetSize().GetHeight(), button->GetBestSize().GetHeight()) << button->GetLabel();
            EXPECT_GE(button->GetSize().GetWidth(), button->GetBestSize().GetWidth()) << button->GetLabel();
            width += button->GetSize().GetWidth();
        }
        // The window may not be made smaller than its buttons.
        EXPECT_GE(window->GetMinClientSize().GetWidth(), width);
        EXPECT_GE(window->GetMinClientSize().GetHeight(), buttons.front()->GetSize().GetHeight());
        EXPECT_TRUE(SavesPicture(*window, std::string("agent-window-") + (c.configured ? "configured" : "first")));
    }
    window->Destroy();
}

}  // namespace
