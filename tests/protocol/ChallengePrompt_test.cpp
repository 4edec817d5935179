// SPDX-License-Identifier: MIT
// Challenge rounds through the real task: the worker blocks on the request, the GUI thread's
// prompt (answered by the modal hook) gives the response, and the splash steps aside meanwhile.
#include "ScriptedOpening.h"
#include "support/SettingsScope.h"

#include "support/LogCapture.h"
#include "support/TaskFixture.h"
#include "support/DevServerHarness.h"
#include "ui/SplashScreen.h"

#include <wx/stattext.h>
#include <wx/textdlg.h>

namespace {

// The labels a window shows, one per line.
std::string StaticTexts(const wxWindow& window)
{
    std::string texts;
    // Walks the window tree depth-first. Each static text adds its label and a newline, and its
    // children are searched as well, so labels inside nested panels are collected in on-screen
    // tree order.
    for (const wxWindow* child : window.GetChildren()) {
        if (const auto* label = dynamic_cast<const wxStaticText*>(child))
            texts += label->GetLabel().utf8_string() + "\n";
        texts += StaticTexts(*child);
    }
    return texts;
}

// Answers one challenge prompt and notes what it showed.
class ExpectChallenge : public wxExpectModalBase<wxPasswordEntryDialog, ExpectChallenge> {
public:
    ExpectChallenge(const ConnectionTask& task, const char* answer) : task(task), answer(answer) {}
    // These are mutable because the modal hook calls the const OnInvoked, which records what the
    // prompt showed.
    mutable std::string caption;
    mutable std::string message;
    // Starts true, so a test that expects the splash to be hidden fails if the prompt never ran.
    mutable bool splashShown = true;

protected:
    int OnInvoked(wxPasswordEntryDialog* dialog) const override
    {
        caption = dialog->GetTitle().utf8_string();
        message = StaticTexts(*dialog);
        // The splash counts as hidden both when the task has none and when it exists but is not
        // shown.
        splashShown = task.GetSplash() != nullptr && task.GetSplash()->IsShownToUser();
        // A null answer makes the prompt return cancel without entering any text.
        if (answer == nullptr)
            return wxID_CANCEL;
        // The answer is set before returning OK, so the task reads it from the dialog as if the
        // user had typed it.
        dialog->SetValue(wxString::FromUTF8(answer));
        return wxID_OK;
    }

private:
    const ConnectionTask& task;
    const char* answer;
};

class ChallengeRunTest : public TaskTest {
protected:
    ChallengeRunTest()
    {
        ConnectionParameters login = TestParameters();
        login.user = "bob";
        login.password.SetText("pw secret");
        task.SetParameters(login);
        // The worker's only step plays the opening against the scripted connection, and `opening`
        // collects the outcome: authenticated, lastError and what was sent.
        script.steps = {[this](ConnectionWorker& worker) { RunScriptedOpening(worker, script.connection, opening); }};
    }
    void Run()
    {
        ASSERT_TRUE(task.StartOpen("https://intra.example/", "office", "peer", false, true, false));
        WaitForRunEnd();
    }
    // Checked when every test ends: the login password must appear neither in the captured log nor
    // in the settings directory.
    ~ChallengeRunTest() override { EXPECT_FALSE(SecretLeaked("pw secret", log.Text(), settings.Dir())); }

    SettingsScope settings;
    LogCapture log;
    ScriptedOpening opening;
};

TEST_F(ChallengeRunTest, TwoRoundsAnsweredInThePromptWhileTheSplashIsHidden)
{
    // The two "-404" lines carry the challenge texts that the prompts show, one line each. The
    // final "+202" ends authentication after the second answer.
    opening.replies = "+201\n=\n-404 First code?\n-404 Second code?\n+202 Welcome bob\n";
    ExpectChallenge first(task, "c0de-71a9");
    ExpectChallenge second(task, "second 5e2b");
    GtestModalHook hook;
    hook.AddExpectation(first);
    hook.AddExpectation(second);
    Run();
    hook.CheckUnmetExpectations();

    EXPECT_TRUE(opening.authenticated) << opening.lastError;
    EXPECT_EQ(first.caption, "Challenge");
    EXPECT_EQ(first.message, "First code?\n");
    EXPECT_EQ(second.message, "Second code?\n");
    EXPECT_FALSE(first.splashShown);
    EXPECT_FALSE(second.splashShown);
    // The second answer contains a space, so it is sent quoted, while the first goes out bare.
    // Both follow the same "AUTH SIMPLE-PLAIN bob" command.
    EXPECT_NE(opening.sent.find("AUTH SIMPLE-PLAIN bob c0de-71a9\nAUTH SIMPLE-PLAIN bob 'second 5e2b'\n"),
              std::string::npos)
        << opening.sent;
    // Challenge answers are masked: neither is anywhere in the log or the settings.
    EXPECT_FALSE(SecretLeaked("c0de-71a9", log.Text(), settings.Dir())) << log.Text();
    // Only the tail of the second answer is searched, so it is found whether or not it was written
    // with its quotes.
    EXPECT_FALSE(SecretLeaked("5e2b", log.Text(), settings.Dir())) << log.Text();
}

TEST_F(ChallengeRunTest, CancelledPromptAbortsTheAuthentication)
{
    // A single challenge. The prompt is cancelled, so nothing is sent back and the run ends with
    // the abort error.
    opening.replies = "+201\n=\n-404 Code?\n";
    ExpectChallenge prompt(task, nullptr);
    GtestModalHook hook;
    hook.AddExpectation(prompt);
    Run();
    hook.CheckUnmetExpectations();

    EXPECT_FALSE(opening.authenticated);
    EXPECT_EQ(opening.lastError, "Challenge/Response aborted");
}

TEST_F(ChallengeRunTest, TwoRoundsWithTheDevelopmentServerOverTls)
{
    TempDir dir;
    DemoContent content(dir);
    DevServer server(dir, {"--content", content.directory});
    ASSERT_TRUE(server.Started()) << server.Output();
    ConnectionParameters login = TestParameters();
    login.server = wxString::Format("localhost:%d", server.Port());
    login.user = "bob";
    login.password.SetText("pw");
    task.SetParameters(login);
    // The server's fingerprint is stored under the exact server text beforehand, so the
    // certificate review finds it known.
    ASSERT_TRUE(host.fingerprints.Write(login.server, wxString::FromUTF8(server.Fingerprint())));
    script.steps = {[this](ConnectionWorker& worker) { RunServerOpening(worker, script.connection, opening); }};
    host.certificateReview = ReviewWithDialogs(host);

    ExpectChallenge first(task, "111");
    // The space in this answer takes the quoting path against the real server.
    ExpectChallenge second(task, "2 2");
    GtestModalHook hook;
    hook.AddExpectation(first);
    hook.AddExpectation(second);
    Run();
    hook.CheckUnmetExpectations();

    EXPECT_TRUE(opening.authenticated) << opening.lastError;
    EXPECT_EQ(second.message, "Second code?\n");
    EXPECT_FALSE(first.splashShown);
}

}  // namespace
