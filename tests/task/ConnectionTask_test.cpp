// SPDX-License-Identifier: MIT
// Scripted runs through the real task, worker thread, events and splash.
#include "support/TaskFixture.h"

#include "net/ProxyChoiceRules.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "task/ChallengeAnswerRequest.h"
#include "ui/SplashScreen.h"
#include "ui/SplashScreenWindow.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/gauge.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

// Position of the first logged message that starts with `prefix`, or npos.
size_t FindLine(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i].rfind(prefix, 0) == 0)
            return i;
    }
    return std::string::npos;
}

void ClickAt(SplashScreenWindow& panel, const wxPoint& where)
{
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(where);
    click.SetEventObject(&panel);
    panel.GetEventHandler()->ProcessEvent(click);
}

TEST_F(TaskTest, ErrorBoxHidesSplashAndEventsArrivingMeanwhileFollowInOrder)
{
    LogCapture log;
    Gate progressChecked;
    Gate boxOpen;
    std::atomic<bool> latePosted{false};
    script.steps = {
        [](ConnectionWorker& w) {
            w.SetStep(RunStep::ResolvingServer);
            w.SetStep(RunStep::ConnectingServer);
            w.SetProgress(0);
            w.SetProgress(40);
            w.SetDetail("demo.zip");
        },
        [&](ConnectionWorker&) { progressChecked.Wait(); },
        [](ConnectionWorker& w) {
            w.ReportFailure(ErrorClass::Authentication, "Wrong password");
        },
        [&](ConnectionWorker& w) {
            boxOpen.Wait();
            w.SetStep(RunStep::Authenticating);
            w.SetDetail("late");
            w.SetProgress(70);
            latePosted = true;
        },
    };
    host.autoConnect = false;  // the dialog was shown for this run; shown again, it is cancelled

    bool splashShownDuringBox = true;
    wxString labelDuringBox;
    size_t linesBeforeBoxClosed = 0;
    ExpectBox errorBox(wxID_OK, [&](wxMessageDialog&) {
        splashShownDuringBox = SplashOf(task)->IsShown();
        boxOpen.Open();
        Pump([&] { return latePosted.load(); });
        wxTheApp->ProcessPendingEvents();
        labelDuringBox = SplashOf(task)->LabelText();
        linesBeforeBoxClosed = log.Lines().size();
    });
    GtestModalHook hook;
    hook.AddExpectation(errorBox);

    ASSERT_TRUE(task.StartConnect("", ""));
    SplashScreen* splash = SplashOf(task);
    ASSERT_NE(splash, nullptr);
    Pump([&] { return splash->LabelText() == "Connecting to Corvane server [demo.zip]"; });
    EXPECT_TRUE(splash->Gauge()->IsShown());
    EXPECT_EQ(splash->Gauge()->GetValue(), 40);
    progressChecked.Open();
    WaitForRunEnd();
    hook.CheckUnmetExpectations();

    EXPECT_EQ(errorBox.seen, std::vector<wxString>{"Wrong password"});
    EXPECT_FALSE(splashShownDuringBox);
    EXPECT_EQ(labelDuringBox, "Connecting to Corvane server [demo.zip]");
    const auto lines = log.Lines();
    const size_t error = FindLine(lines, "CKwTask: event 505/");
    const size_t step = FindLine(lines, "CKwTask: event 501/6");
    const size_t detail = FindLine(lines, "CKwTask: event 513/", step);
    const size_t progress = FindLine(lines, "CKwTask: event 512/70");
    const size_t end = FindLine(lines, "CKwTask: event 510/0");
    ASSERT_NE(end, std::string::npos) << log.Text();
    EXPECT_LT(error, linesBeforeBoxClosed);
    EXPECT_GE(step, linesBeforeBoxClosed) << "handled while the box was open\n" << log.Text();
    EXPECT_LT(step, detail);
    EXPECT_LT(detail, progress);
    EXPECT_LT(progress, end);
    for (const char* shown : {"1/10: Resolving server name", "2/10: Connecting to Corvane server",
                              "3/10: Authenticating user"})
        EXPECT_TRUE(log.Contains(shown)) << shown << "\n" << log.Text();
    // An authentication failure offers no backup: the dialog comes again, and cancelling it quits.
    EXPECT_EQ(host.dialogsShown, 1);
    EXPECT_EQ(host.quits, 1);
    EXPECT_EQ(task.CurrentRunMode(), RunMode::Idle);
}

TEST_F(TaskTest, AbortButtonCancelsAPollingOpenRun)
{
    LogCapture log;
    Gate ignoredUpdatesChecked;
    script.steps = {
        [](ConnectionWorker& w) { w.SetStep(RunStep::RetrievingPackages); },
        [](ConnectionWorker& w) {
            while (!w.IsCancelled())
                wxMilliSleep(50);
            w.SetStep(RunStep::Extracting);
            w.SetProgress(50);
        },
        [&](ConnectionWorker&) { ignoredUpdatesChecked.Wait(); },
    };
    ASSERT_TRUE(task.StartOpen("https://intra.example/a", "office", "peer-7", false, true, false));
    SplashScreen* splash = SplashOf(task);
    Pump([&] { return splash->LabelText() == "Retrieving Corvane packages"; });

    SplashScreenWindow& panel = *splash->Panel();
    ClickAt(panel, panel.ButtonRect().GetTopLeft() - wxPoint(3, 3));
    EXPECT_FALSE(task.IsCancelled()) << "a click beside the button aborts nothing";
    ClickAt(panel, panel.ButtonRect().GetTopLeft() + wxPoint(12, 12));
    EXPECT_TRUE(task.IsCancelled());
    EXPECT_TRUE(panel.ButtonIsGrey());

    Pump([&] { return log.Contains("CKwTask: event 512/50"); });
    EXPECT_EQ(splash->LabelText(), "Aborting...");
    EXPECT_FALSE(splash->Gauge()->IsShown());
    ignoredUpdatesChecked.Open();
    WaitForRunEnd();
    EXPECT_EQ(host.failures,
              std::vector<std::string>{"Installation of the required components was cancelled by the user|1|peer-7"});
    EXPECT_TRUE(host.opened.empty());
    EXPECT_FALSE(task.IsCancelled()) << "no splash, no run: nothing to cancel";
}

// The abort button says what aborting does: before the agent has any configuration, a run it
// started on its own ends it; from then on (and after the dialog, which comes back) it only
// cancels the run.
TEST_F(TaskTest, AbortButtonTipSaysWhetherTheAgentEnds)
{
    const auto tipOfARun = [this](const std::function<bool()>& start) {
        Gate release;
        script.steps = {[&](ConnectionWorker&) { release.Wait(); }};
        EXPECT_TRUE(start());
        const wxString tip = SplashOf(task)->Panel()->ButtonTip();
        release.Open();
        WaitForRunEnd();
        return tip.utf8_string();
    };
    host.configurationLoaded = true;
    EXPECT_EQ(tipOfARun([this] { return task.Start(); }), "Cancel and quit");
    EXPECT_EQ(tipOfARun([this] { return task.StartConnect("", ""); }), "Cancel") << "a reload";
    EXPECT_EQ(tipOfARun([this] { return task.StartOpen("https://x.example/", "", "", false, false, false); }), "Cancel");

    ConnectionTask afterDialog{host, host};
    afterDialog.SetSequenceFactory([this] { return std::make_unique<ScriptedSequence>(script); });
    host.autoConnect = false;
    host.dialogAnswers = {wxID_OK};
    Gate release;
    script.steps = {[&](ConnectionWorker&) { release.Wait(); }};
    ASSERT_TRUE(afterDialog.Start());
    EXPECT_EQ(SplashOf(afterDialog)->Panel()->ButtonTip(), "Cancel") << "cancelling returns to the dialog";
    release.Open();
    Pump([&] { return !afterDialog.IsRunning(); });
}

TEST_F(TaskTest, StepCountAndOutcomeOfEachKindOfRun)
{
    const struct {
        RunMode mode;
        bool proxy;
        bool succeeds;
        bool openBrowser;
        const char* announced;
        const char* opened;
        const char* failure;
    } cases[] = {
        {RunMode::Connect, true, true, false, "CKwTask: event 500/11", "", ""},
        {RunMode::Connect, false, true, false, "CKwTask: event 500/10", "", ""},
        {RunMode::Open, true, true, false, "CKwTask: event 500/9", "https://x.example/p?a=1|crm|peer-1", ""},
        {RunMode::Open, false, true, true, "CKwTask: event 500/8", "browser", ""},
        {RunMode::ExtractOnly, false, false, false, "CKwTask: event 500/2", "",
         "Unable to get the required packages|0|peer-1"},
    };
    host.configurationLoaded = true;  // connection runs end in success
    for (const auto& c : cases) {
        SCOPED_TRACE(c.announced);
        LogCapture log;
        host.opened.clear();
        host.failures.clear();
        task.SetParameters(TestParameters(c.proxy));
        script.succeeds = c.succeeds;
        const bool started = c.mode == RunMode::Connect
                                 ? task.StartConnect("", "")
                                 : task.StartOpen("https://x.example/p?a=1", "crm", "peer-1",
                                                  c.mode == RunMode::ExtractOnly, false, c.openBrowser);
        ASSERT_TRUE(started);
        EXPECT_EQ(task.CurrentRunMode(), c.mode);
        WaitForRunEnd();
        EXPECT_TRUE(log.Contains(c.announced)) << log.Text();
        EXPECT_EQ(host.opened, *c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
        EXPECT_EQ(host.failures, *c.failure ? std::vector<std::string>{c.failure} : std::vector<std::string>{});
        EXPECT_EQ(task.CurrentRunMode(), RunMode::Idle);
    }
    EXPECT_EQ(host.quits, 0);
}

TEST_F(TaskTest, SecondStartIsRefusedUntilTheRunHasEnded)
{
    Gate release;
    script.steps = {[&](ConnectionWorker&) { release.Wait(); }};
    host.configurationLoaded = true;
    ASSERT_TRUE(task.StartConnect("", ""));
    ProgressView* first = task.GetSplash();
    EXPECT_FALSE(task.StartConnect("", ""));
    EXPECT_FALSE(task.StartOpen("https://x.example/", "", "", false, false, false));
    EXPECT_EQ(task.GetSplash(), first);
    release.Open();
    // Waits without handling events, so that the run's end stays queued.
    while (!script.finished.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The worker is done but its end has not been handled: still one run.
    EXPECT_FALSE(task.StartConnect("", "")) << "a run exists until its end event is handled";
    WaitForRunEnd();
    EXPECT_TRUE(task.StartConnect("", ""));
    WaitForRunEnd();  // the script's gate lives in this scope
}

TEST_F(TaskTest, ChallengePostedWhileAnErrorBoxIsOpenIsPerformedAtOnce)
{
    static std::atomic<bool> boxOpen{false};
    static std::atomic<bool> askedWhileBoxOpen{false};
    static std::atomic<bool> prompted{false};
    host.challengePrompt = [](const wxString& challenge) -> wxString {
        askedWhileBoxOpen = boxOpen.load();
        prompted = true;
        return challenge == "Token code?" ? "424242" : "";
    };
    wxString answer;
    script.steps = {
        [](ConnectionWorker& w) {
            w.ReportFailure(ErrorClass::Protocol, "Server said no");
        },
        [&](ConnectionWorker& w) { answer = w.AskChallengeResponse("Token code?"); },
    };
    ExpectBox errorBox(wxID_OK, [](wxMessageDialog&) {
        boxOpen = true;
        Pump([] { return prompted.load(); });
        boxOpen = false;
    });
    GtestModalHook hook;
    hook.AddExpectation(errorBox);
    host.configurationLoaded = true;
    ASSERT_TRUE(task.StartConnect("", ""));
    WaitForRunEnd();
    hook.CheckUnmetExpectations();
    EXPECT_TRUE(askedWhileBoxOpen);
    EXPECT_EQ(answer, "424242");
}

TEST_F(TaskTest, ConnectionFailureOffersBackupOrDialogOrQuits)
{
    TempDir dir;
    const std::string backup = dir / "config.json";
    std::ofstream(backup) << "{}";
    const wxString retrieved = wxFileName(backup).GetModificationTime().Format("%x %X");
    const struct {
        const char* name;
        bool hasBackup;
        bool autoConnect;
        int answer;
        const char* question;
        int installed;
        int dialogsShown;
        int quits;
        const char* refusal = "";
    } cases[] = {
        {"no backup", false, true, wxID_OK, "Please check connectivity with the server.", 0, 0, 1},
        {"backup too old", true, true, wxID_OK, "Too old to use offline.", 0, 0, 1, "Too old to use offline."},
        {"backup taken", true, true, wxID_YES, "Do you want to abort connecting and use that configuration?", 1, 0, 0},
        {"backup refused after automatic connection", true, true, wxID_NO, "use that configuration?", 0, 0, 1},
        {"backup refused after the dialog", true, false, wxID_NO, "use that configuration?", 0, 2, 1},
    };
    script.steps = {[](ConnectionWorker& w) {
        w.ReportFailure(ErrorClass::Server, "Server unreachable");
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.backupPath = c.hasBackup ? wxString(backup) : wxString();
        host.backupRefusal = c.refusal;
        host.autoConnect = c.autoConnect;
        host.dialogAnswers = {wxID_OK};  // shown before the run; a second showing is cancelled
        host.dialogsShown = host.quits = host.backupsInstalled = 0;
        host.configurationLoaded = false;
        ExpectBox failure(c.answer);
        GtestModalHook hook;
        hook.AddExpectation(failure);
        ASSERT_TRUE(task.Start());
        WaitForRunEnd();
        hook.CheckUnmetExpectations();
        ASSERT_EQ(failure.seen.size(), 1u);
        const wxString& text = failure.seen[0];
        EXPECT_TRUE(text.StartsWith("Connection to the Corvane server could not be established.\n\n"
                                    "\"Server unreachable\"\n\n\n"))
            << text;
        EXPECT_TRUE(text.EndsWith(c.question)) << text;
        if (c.hasBackup && *c.refusal == '\0') {
            EXPECT_NE(text.Find("was last retrieved from server on " + retrieved + "."), wxNOT_FOUND) << text;
        }
        EXPECT_EQ(host.backupsInstalled, c.installed);
        EXPECT_EQ(host.dialogsShown, c.dialogsShown);
        EXPECT_EQ(host.quits, c.quits);
    }
}

// After a failed run the dialog comes back with the password, unless the server refused it.
TEST_F(TaskTest, DialogAfterAFailedRunKeepsThePasswordUnlessItWasRefused)
{
    const struct {
        const char* name;
        ErrorClass failure;
        bool kept;
    } cases[] = {
        {"server unreachable", ErrorClass::Server, true},
        {"protocol error", ErrorClass::Protocol, true},
        {"password refused", ErrorClass::Authentication, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.steps = {[&](ConnectionWorker& w) { w.ReportFailure(c.failure, "failed"); }};
        host.autoConnect = false;
        host.dialogAnswers = {wxID_OK};  // the second showing is cancelled
        host.dialogsShown = host.quits = 0;
        host.keptPasswords.clear();
        host.configurationLoaded = false;
        ExpectBox failure(wxID_OK);
        GtestModalHook hook;
        hook.AddExpectation(failure);
        ASSERT_TRUE(task.Start());
        WaitForRunEnd();
        hook.CheckUnmetExpectations();
        EXPECT_EQ(host.dialogsShown, 2);
        EXPECT_EQ(host.keptPasswords, c.kept ? std::vector<wxString>{host.parameters.password.UnmaskedCopy().ToText()}
                                             : std::vector<wxString>{});
    }
}

// Working offline after an offline start, a URL whose packages are missing starts no run that
// could only fail for want of a server: the user is asked to connect, and yes shows the
// connection dialog, whose run ends the offline state.
TEST_F(TaskTest, OpenRunWhileOfflineOffersToConnect)
{
    TempDir dir;
    const struct {
        const char* name;
        int answer;
        int dialogsShown;
        bool offlineAfter;
    } cases[] = {
        {"stays offline", wxID_NO, 0, true},
        {"connects", wxID_YES, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StartOffline(dir / "config.json"));
        ExpectBox offer(c.answer);
        GtestModalHook hook;
        hook.AddExpectation(offer);
        EXPECT_FALSE(task.StartOpen("https://intranet.example.com/", "office", "", false, false, false));
        EXPECT_FALSE(task.IsRunning());
        ASSERT_TRUE(RunEventLoopUntil([&] { return !offer.seen.empty(); }, 120));
        if (task.IsRunning())
            WaitForRunEnd();
        hook.CheckUnmetExpectations();
        ASSERT_EQ(offer.seen.size(), 1u);
        EXPECT_TRUE(offer.seen[0].StartsWith("The agent is offline: it works with the saved configuration, and the "
                                             "components needed for https://intranet.example.com/ are not installed "
                                             "yet."))
            << offer.seen[0];
        EXPECT_EQ(host.dialogsShown, c.dialogsShown);
        EXPECT_EQ(task.IsOffline(), c.offlineAfter);
    }
}

// Reload after an offline start, which had no parameters of a run, connects through the dialog.
TEST_F(TaskTest, ReloadWhileOfflineConnectsThroughTheDialog)
{
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(StartOffline(dir / "config.json"));
    task.Reload();
    if (task.IsRunning())
        WaitForRunEnd();
    EXPECT_EQ(host.dialogsShown, 1);
    EXPECT_FALSE(task.IsOffline());
}

TEST_F(TaskTest, ProxyCredentialsRepeatTheRun)
{
    LogCapture log;
    std::atomic<int> runs{0};
    script.steps = {[&](ConnectionWorker& w) {
        if (++runs == 1) {
            w.SetStep(RunStep::ConnectingToProxy);
            w.RequestProxyCredentials("");
            return;
        }
        w.SetStep(RunStep::ConnectingThroughProxy);
        host.configurationLoaded = true;
    }};
    task.SetParameters(TestParameters(true));
    host.proxyAnswer = true;
    ASSERT_TRUE(task.StartConnect("https://first.example/", "s1"));
    WaitForRunEnd();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ProxyAuthorizationHeader(script.connection.proxy).ToText(),
              "Proxy-Authorization: Basic cHJveHktdXNlcjpwcm94eS1wYXNzd29yZA==\r\n")
        << "the repeated run carries the credentials the user gave";
    const auto lines = log.Lines();
    const size_t closed = FindLine(lines, "CKwTask: event 502/0");
    const size_t asked = FindLine(lines, "Proxy authentication required");
    const size_t repeated = FindLine(lines, "CKwTask: event 500/11", asked);
    ASSERT_NE(repeated, std::string::npos) << log.Text();
    EXPECT_LT(FindLine(lines, "1/11: Connecting to proxy"), closed);
    EXPECT_LT(closed, asked);
    EXPECT_NE(FindLine(lines, "1/11: Connecting to Corvane server (through proxy)", repeated), std::string::npos);
    EXPECT_EQ(host.quits, 0);
}

// A proxy that refuses every set of credentials: each question after the first says so, and
// after kMaxProxyRefusals refusals in a row the user is told and asked no more; the run ends
// like a cancelled question, here back to the connection dialog (cancelled in turn).
TEST_F(TaskTest, RefusedProxyCredentialsAreToldAndBounded)
{
    std::atomic<int> runs{0};
    script.steps = {[&](ConnectionWorker& w) {
        w.RequestProxyCredentials(++runs == 1 ? "" : "The proxy refused the user name and password.");
    }};
    task.SetParameters(TestParameters(true));
    host.proxyAnswer = true;
    host.autoConnect = false;
    ExpectBox told(wxID_OK);
    GtestModalHook hook;
    hook.AddExpectation(told);
    ASSERT_TRUE(task.StartConnect("", ""));
    Pump([&] { return !task.IsRunning() && runs == ConnectionTask::kMaxProxyRefusals + 1; });
    WaitForRunEnd();
    hook.CheckUnmetExpectations();
    const wxString refused = "The proxy refused the user name and password.";
    EXPECT_EQ(host.proxyRefusals, (std::vector<wxString>{"", refused, refused}));
    EXPECT_EQ(told.seen, std::vector<wxString>{"The proxy refused the user name and password 3 times in a row."});
    EXPECT_EQ(host.dialogsShown, 1) << "back to the connection dialog";
    EXPECT_EQ(host.quits, 1) << "which was cancelled";
}

}  // namespace
