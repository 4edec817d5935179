// SPDX-License-Identifier: MIT
// The agent's connection dialog over a temporary settings store, with the controls looked up
// by name and the modal answers of the task tests.
#pragma once

#include "support/SettingsScope.h"
#include "settings/AgentOptions.h"
#include "support/TaskFixture.h"
#include "support/TestApp.h"
#include "ui/connect/AgentConnectDialog.h"

#include <wx/textdlg.h>

#include <map>
#include <memory>
#include <string>

// Answers a text-entry dialog with `answer` (OK), or cancels it when `answer` is null.
class ExpectName : public wxExpectModalBase<wxTextEntryDialog, ExpectName> {
public:
    explicit ExpectName(const char* name) : answer(name) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override;

private:
    const char* answer;
};

class DialogTest : public testing::Test {
protected:
    static constexpr double kInputSeconds = 10;

    DialogTest();
    ~DialogTest() override;

    void Store(const std::map<std::string, std::string>& values);
    std::string StoredFile();
    // A new dialog over what is stored now.
    AgentConnectDialog& Open();
    // Shows the dialog without a modal loop and waits until it is on screen.
    void ShowOnScreen();
    // Runs pending events so that what the user did has taken effect.
    static void Settle();
    // Simulated keys and clicks travel through the X server and come back as events, late on a
    // busy machine: runs events until `done` holds, for a bounded while, and returns it.
    template <typename Predicate>
    static bool SettleUntil(Predicate done)
    {
        return RunEventLoopUntil(done, kInputSeconds) && (Settle(), true);
    }

    template <typename T>
    T& Control(const char* name)
    {
        wxWindow* found = wxWindow::FindWindowByName(name, dialog.get());
        if (found == nullptr || dynamic_cast<T*>(found) == nullptr)
            throw std::runtime_error(std::string("no control ") + name);
        return *dynamic_cast<T*>(found);
    }
    void Click(const char* buttonName);
    // Picks entry `index` of the authentication choice as the user would, then settles.
    void ChooseAuthentication(int index);
    int Page() const;

    SettingsScope scope;
    std::unique_ptr<AgentConnectDialog> dialog;
};
