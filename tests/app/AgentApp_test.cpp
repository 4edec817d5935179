// SPDX-License-Identifier: MIT
// The task and the notification icon inside the real application object: its menu, its
// event hook and its handling of the icon's commands.
#include "support/TaskFixture.h"

#include "app/AgentApp.h"
#include "support/LogCapture.h"
#include "ui/TrayIcon.h"

#include <wx/menu.h>

#include <stdexcept>

namespace {

// Makes a fresh application object the process's application for the life of the scope, so
// that events go through its hook.
class AgentAppScope {
public:
    AgentAppScope() : previous(wxApp::GetInstance()), agent(new AgentApp) { wxApp::SetInstance(agent); }
    ~AgentAppScope()
    {
        wxTheApp->ProcessPendingEvents();
        delete agent;
        wxApp::SetInstance(previous);
    }
    AgentApp& App() { return *agent; }

private:
    wxAppConsole* previous;
    AgentApp* agent;
};

std::vector<wxString> ItemTexts(const wxMenu& menu)
{
    std::vector<wxString> texts;
    for (const wxMenuItem* item : menu.GetMenuItems())
        texts.push_back(item->GetItemLabelText());
    return texts;
}

TEST(NotificationIcon, MenuWithoutConfigurationAndDoubleClick)
{
    LogCapture log;
    AgentAppScope scope;
    TrayIcon icon(scope.App());
    const std::unique_ptr<wxMenu> menu(icon.CreatePopupMenu());
    EXPECT_EQ(ItemTexts(*menu), (std::vector<wxString>{"About", "Quit"}));
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), kMenuAbout);
    EXPECT_EQ(menu->FindItemByPosition(1)->GetId(), kMenuQuit);

    wxTaskBarIconEvent doubleClick(wxEVT_TASKBAR_LEFT_DCLICK, &icon);
    icon.ProcessEvent(doubleClick);
    EXPECT_TRUE(log.Contains("OnMenuEvent: -1")) << log.Text();
    // Without a configuration there is no browser to bring up.
    EXPECT_FALSE(log.Contains("Sending request to open the browser")) << log.Text();
}

// A handler that throws: the application shows one box and the task handles the rest of the
// run, so the task must not be left believing it is still busy.
TEST(TaskInAgent, ExceptionInAHandlerShowsOneBoxAndTheRunGoesOn)
{
    LogCapture log;
    AgentAppScope scope;
    RecordingHost host;
    host.configurationLoaded = true;
    host.onError = [](const wxString&) { throw std::runtime_error("broken dialog"); };
    Script script;
    script.steps = {[](ConnectionWorker& w) {
        w.ReportFailure(ErrorClass::Authentication, "Wrong password");
        w.SetStep(RunStep::Authenticating);
    }};
    ConnectionTask task(host, host);
    task.SetSequenceFactory([&] { return std::make_unique<ScriptedSequence>(script); });

    ExpectBox exceptionBox(wxID_OK);
    GtestModalHook hook;
    hook.AddExpectation(exceptionBox);
    ASSERT_TRUE(task.StartConnect("", ""));
    ASSERT_TRUE(RunEventLoopUntil([&] { return !task.IsRunning(); }, 120)) << log.Text();
    hook.CheckUnmetExpectations();

    EXPECT_EQ(exceptionBox.seen, std::vector<wxString>{"Exception in Corvane event handler"});
    EXPECT_TRUE(log.Contains("1/10: Authenticating user")) << log.Text();
    EXPECT_TRUE(log.Contains("CKwTask: event 510/0")) << log.Text();
    wxTheApp->ProcessIdle();
}

}  // namespace
