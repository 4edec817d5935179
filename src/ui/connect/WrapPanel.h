// SPDX-License-Identifier: MIT
// A page of the connection dialog; after its own layout it lets the dialog put the decorative
// icon of the authentication box back in place.
#pragma once

#include <wx/panel.h>

#include <functional>

class WrapPanel : public wxPanel {
public:
    WrapPanel(wxWindow* parent, std::function<void()> onLayout)
        : wxPanel(parent, wxID_ANY), afterLayout(std::move(onLayout))
    {
    }

    bool Layout() override;

private:
    std::function<void()> afterLayout;
};
