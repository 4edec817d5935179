// SPDX-License-Identifier: MIT
#include "ui/AgentWindow.h"

#include "base/ProductIdentity.h"
#include "platform/gtk/window_class.h"
#include "ui/AgentImages.h"
#include "ui/AgentMenu.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

constexpr int kBorder = 6;
const wxSize kMinButtonSize(90, 30);

}  // namespace

AgentWindow::AgentWindow(TrayMenuOwner& menuOwner)
    : wxFrame(nullptr, wxID_ANY, kProductName, wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)),
      owner(menuOwner)
{
    SetWindowClassName(*this, kClassName);
    const AgentImages images;
    SetIcons(images.AppIcons());
    auto* panel = new wxPanel(this);
    row = new wxBoxSizer(wxHORIZONTAL);
    panel->SetSizer(row);
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(panel, 1, wxEXPAND);
    SetSizer(whole);
    Bind(wxEVT_BUTTON, &AgentWindow::OnButton, this);
    Bind(wxEVT_CLOSE_WINDOW, &AgentWindow::OnClose, this);
    Bind(wxEVT_ACTIVATE, &AgentWindow::OnActivate, this);
    Rebuild();
    Show();
}

void AgentWindow::Rebuild()
{
    wxMenu menu;
    owner.BuildMenu(menu);
    std::vector<Command> wanted;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (!item->IsSeparator())
            wanted.push_back({item->GetId(), item->GetItemLabelText(), item->IsEnabled()});
    }
    // The buttons stay while nothing changed: one being clicked must not disappear under the
    // mouse (activating the window rebuilds).
    if (wanted == shown)
        return;
    shown = wanted;
    wxWindow* panel = row->GetContainingWindow();
    row->Clear(true);
    for (const Command& command : shown) {
        auto* button = new wxButton(panel, command.id, command.label);
        wxSize size = button->GetBestSize();
        size.IncTo(kMinButtonSize);
        button->SetMinSize(size);
        button->Enable(command.enabled);
        row->Add(button, 0, wxALL, kBorder);
    }
    // The row's size is also the window's smallest: a window manager that fits the frame around
    // its decorations afterwards must not squeeze the buttons to nothing.
    GetSizer()->SetSizeHints(this);
    Layout();
}

void AgentWindow::OnButton(wxCommandEvent& event)
{
    wxCommandEvent command(wxEVT_MENU, event.GetId());
    owner.OnMenuEvent(command);
}

// The window is the agent's only way in: closing it is quitting, with the usual question.
void AgentWindow::OnClose(wxCloseEvent& event)
{
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    event.Veto();
    wxCommandEvent quit(wxEVT_MENU, kMenuQuit);
    owner.OnMenuEvent(quit);
}

void AgentWindow::OnActivate(wxActivateEvent& event)
{
    if (event.GetActive())
        Rebuild();
    event.Skip();
}
