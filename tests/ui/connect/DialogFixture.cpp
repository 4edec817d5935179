// SPDX-License-Identifier: MIT
#include "DialogFixture.h"

#include "settings/AgentSettings.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "ui/AgentImages.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

namespace {

// Rounds of event handling that let the window system catch up with a change.
constexpr int kSettleRounds = 10;
// Upper bound, in seconds, on the wait in ShowOnScreen for the shown dialog to be mapped on
// screen.
constexpr double kMapGuardSeconds = 30;

}  // namespace

int ExpectName::OnInvoked(wxTextEntryDialog* dialog) const
{
    // A null answer, as in ExpectName(nullptr), cancels the text-entry dialog instead of filling
    // it in.
    if (answer == nullptr)
        return wxID_CANCEL;
    dialog->SetValue(answer);
    return wxID_OK;
}

// The agent images are created before any test can call Open, so each dialog is built after them.
DialogTest::DialogTest()
{
    AgentImages::Create();
}

DialogTest::~DialogTest()
{
    // Destroys the dialog in the destructor body, before any member, so it never outlives the
    // temporary settings scope it was opened over.
    dialog.reset();
}

void DialogTest::Store(const std::map<std::string, std::string>& values)
{
    // Keys are slash-separated paths such as "Profiles/Work/Server". Flush after the writes puts
    // them in the store that a dialog opened afterwards reads.
    for (const auto& [key, value] : values)
        AgentSettings::Get()->Writable().Write(wxString::FromUTF8(key), wxString::FromUTF8(value));
    AgentSettings::Get()->Flush();
}

std::string DialogTest::StoredFile()
{
    // Flushes first so that whatever the dialog wrote is in the file before it is read back.
    AgentSettings::Get()->Flush();
    return ReadFile(scope.Dir() / "config/Halvorn/Corvane.conf");
}

AgentConnectDialog& DialogTest::Open()
{
    // Resetting first destroys any earlier dialog before the new one is built, so two dialogs
    // never exist at once.
    dialog.reset();
    dialog = std::make_unique<AgentConnectDialog>();
    return *dialog;
}

void DialogTest::ShowOnScreen()
{
    dialog->Show();
    // Waits up to kMapGuardSeconds for the window to be mapped.
    RunEventLoopUntil([this] { return dialog->IsShownOnScreen(); }, kMapGuardSeconds);
    // Without a window manager the keyboard goes to the window under the pointer.
    const wxRect area = dialog->GetScreenRect();
    // The pointer goes to the centre of the dialog's screen rectangle: a 400 by 300 dialog at
    // (100, 50) puts it at (300, 200).
    wxUIActionSimulator().MouseMove(area.x + area.width / 2, area.y + area.height / 2);
    Settle();
}

void DialogTest::Settle()
{
    // Ten rounds of yielding, each followed by a 10 ms sleep. Yield(true) returns at once instead
    // of nesting when a yield is already running.
    for (int round = 0; round < kSettleRounds; ++round) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

void DialogTest::Click(const char* buttonName)
{
    auto& button = Control<wxButton>(buttonName);
    // The event goes straight to the button's handlers rather than through the window system, so
    // the dialog need not be on screen.
    wxCommandEvent click(wxEVT_BUTTON, button.GetId());
    click.SetEventObject(&button);
    button.ProcessWindowEvent(click);
}

void DialogTest::ChooseAuthentication(int index)
{
    auto& choice = Control<wxChoice>("authentication");
    // SetSelection alone sends no wxEVT_CHOICE, so the event is built by hand, carrying the index
    // as a user's pick would.
    choice.SetSelection(index);
    wxCommandEvent choose(wxEVT_CHOICE, choice.GetId());
    choose.SetInt(index);
    choice.ProcessWindowEvent(choose);
    Settle();
}

int DialogTest::Page() const
{
    // Index of the notebook's selected page, counted from 0.
    return dynamic_cast<wxNotebook*>(wxWindow::FindWindowByName("notebook", dialog.get()))->GetSelection();
}
