// SPDX-License-Identifier: MIT
// Scripted runs of the real connection task: a sequence that performs a list of steps on the
// real worker thread, a host that records what the task asked of the application, and a
// modal-dialog hook that answers message boxes and reports surprises to the test.
#pragma once

#include "settings/AgentOptions.h"
#include "support/MemoryFingerprintStore.h"
#include "support/TestApp.h"
#include "task/ConnectionTask.h"
#include "task/ConnectionWorker.h"
#include "task/RunResults.h"
#include "task/TaskWindows.h"
#include "ui/ChallengePrompt.h"
#include "ui/SplashScreen.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class GtestModalHook;
#define wxTEST_DIALOG_HOOK_CLASS GtestModalHook
#include <wx/testing.h>

// Turns the hook's complaints into test failures, and never lets an unexpected dialog block.
class GtestModalHook : public wxTestingModalHook {
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    int Enter(wxDialog* dialog) override
    {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

// Answers one message box; `whileOpen` runs while the box counts as shown.
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
public:
    explicit ExpectBox(int reply, std::function<void(wxMessageDialog&)> onOpen = {})
        : answer(reply), whileOpen(std::move(onOpen))
    {
    }
    mutable std::vector<wxString> seen;

protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        seen.push_back(box->GetMessage());
        if (whileOpen)
            whileOpen(*box);
        return answer;
    }

private:
    int answer;
    std::function<void(wxMessageDialog&)> whileOpen;
};

// A point in a script where the worker waits for the test.
class Gate {
public:
    void Open()
    {
        std::lock_guard<std::mutex> hold(mutex);
        open = true;
        condition.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> hold(mutex);
        condition.wait(hold, [this] { return open; });
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool open = false;
};

using ScriptStep = std::function<void(ConnectionWorker&)>;

struct Script {
    bool succeeds = true;  // result of an open run that was not cancelled
    std::vector<ScriptStep> steps;
    std::atomic<bool> finished{false};
    // The parameters the latest run was handed; written by the worker before the steps play.
    ConnectionParameters connection;
};

class ScriptedSequence : public TaskSequence {
public:
    explicit ScriptedSequence(Script& steps) : script(steps) {}
    void GetConfig(ConnectionWorker& worker, const ConnectionParameters& connection, const wxString&,
                   const wxString&) override
    {
        Play(worker, connection);
    }
    bool PrepareForUrl(ConnectionWorker& worker, const ConnectionParameters& connection, const wxString&,
                       const wxString&, bool, bool, wxString&) override
    {
        Play(worker, connection);
        return script.succeeds && !worker.IsCancelled();
    }

private:
    void Play(ConnectionWorker& worker, const ConnectionParameters& connection)
    {
        script.connection = connection;
        for (const ScriptStep& step : script.steps)
            step(worker);
        script.finished = true;
    }
    Script& script;
};

// Password login parameters, through a manual proxy when `proxy` is set.
ConnectionParameters TestParameters(bool proxy = false);

// The connection dialog as a script: connects at once, or is "shown" and answers in turn.
class ScriptedDialog : public ConnectionStartDialog {
public:
    ScriptedDialog(bool connectAtOnce, int reply, const ConnectionParameters& runParameters)
        : autoConnect(connectAtOnce), answer(reply), parameters(runParameters)
    {
    }
    bool ApplyOptions(AgentOptions&) override { return true; }
    bool TryAutoConnect() override { return autoConnect; }
    void KeepPassword(const ConnectionParameters& previous) override
    {
        if (keptPasswords != nullptr)
            keptPasswords->push_back(previous.password.UnmaskedCopy().ToText());
    }
    // Where the passwords the task asked to keep go, when a test wants them.
    std::vector<wxString>* keptPasswords = nullptr;
    int ShowModal() override { return answer; }
    ConnectionParameters Parameters() const override { return parameters; }

private:
    bool autoConnect;
    int answer;
    ConnectionParameters parameters;
};

// Both sides the task needs, recorded: its windows (real dialogs and boxes unless a test gives
// answers) and what becomes of its runs.
struct RecordingHost : TaskWindows, RunResults {
    AgentOptions options;
    // What the dialog hands the task.
    ConnectionParameters parameters = TestParameters();
    // Where the agent's own review keeps accepted fingerprints.
    MemoryFingerprintStore fingerprints;
    bool configurationLoaded = false;
    bool proxyAnswer = false;
    wxString backupPath;
    wxString backupRefusal;
    bool autoConnect = true;
    std::vector<int> dialogAnswers;  // one per time the dialog is shown; then cancel
    int dialogsCreated = 0;
    int dialogsShown = 0;
    int quits = 0;
    int proxyQuestions = 0;
    std::vector<wxString> proxyRefusals;  // what each question said about the last credentials
    int backupsInstalled = 0;
    std::vector<wxString> keptPasswords;  // what the task asked each shown dialog to keep
    std::vector<std::string> opened;
    std::vector<std::string> failures;
    std::function<void(const wxString&)> onError;
    // The user's decision on a certificate; without one every certificate that needs a review
    // is refused. The challenge prompt is the agent's own unless a test gives another.
    std::function<bool(TlsChannel&)> certificateReview;
    std::function<wxString(const wxString&)> challengePrompt = [](const wxString& c) { return RunChallengePrompt(c); };

    AgentOptions& Options() override { return options; }
    std::unique_ptr<ConnectionStartDialog> CreateConnectionDialog() override
    {
        ++dialogsCreated;
        int answer = wxID_CANCEL;
        if (!autoConnect && dialogsShown < static_cast<int>(dialogAnswers.size()))
            answer = dialogAnswers[dialogsShown];
        if (!autoConnect)
            ++dialogsShown;
        auto dialog = std::make_unique<ScriptedDialog>(autoConnect, answer, parameters);
        dialog->keptPasswords = &keptPasswords;
        return dialog;
    }
    bool StartInitialBrowser() override { return configurationLoaded; }
    void ShowError(const wxString& message) override;
    void ShowWarning(const wxString& message) override;
    bool OfferBackup(const wxString& message) override;
    bool OfferToConnect(const wxString& message) override;
    void ReallyQuit() override { ++quits; }
    bool AskProxyCredentials(ProxyChoice& proxy, const wxString& refusal) override;
    bool ReviewCertificate(TlsChannel& channel) override { return certificateReview && certificateReview(channel); }
    wxString AnswerChallenge(const wxString& challenge) override
    {
        return challengePrompt ? challengePrompt(challenge) : wxString();
    }
    ProgressView* CreateProgressView() override { return new SplashScreen(); }
    wxString BackupConfigurationPath() override { return backupPath; }
    wxString BackupRefusal(const wxString&) override { return backupRefusal; }
    BackupInstall InstallBackupConfiguration(const wxString&, wxString&) override
    {
        ++backupsInstalled;
        configurationLoaded = true;
        return BackupInstall::Installed;
    }
    void OpenUrl(const wxString& url, const wxString& session, const wxString& target) override
    {
        opened.push_back((url + "|" + session + "|" + target).utf8_string());
    }
    void OpenBrowser() override { opened.push_back("browser"); }
    void ReportOpenFailure(const wxString& message, bool displayError, const wxString& target) override
    {
        failures.push_back((message + "|" + wxString::Format("%d", displayError) + "|" + target).utf8_string());
    }
};

// The task's progress view, the splash the recording host made.
inline SplashScreen* SplashOf(const ConnectionTask& task)
{
    return static_cast<SplashScreen*>(task.GetSplash());
}

// The agent's own review: the fingerprints stored in `host`, the system's store, then the dialog.
std::function<bool(TlsChannel&)> ReviewWithDialogs(RecordingHost& host);

// A task with a recording host whose runs play `script`.
class TaskTest : public testing::Test {
protected:
    TaskTest() { task.SetSequenceFactory([this] { return std::make_unique<ScriptedSequence>(script); }); }
    ~TaskTest() override;

    // Runs the event loop until the current run has ended.
    void WaitForRunEnd();
    static void Pump(const std::function<bool()>& done);
    // An offline start with a saved configuration at `backup`; its connection dialog, made but
    // not shown, is not counted, and the next one shown is answered OK.
    void StartOffline(const std::string& backup);

    RecordingHost host;
    Script script;
    ConnectionTask task{host, host};
};
