// SPDX-License-Identifier: MIT
// The GUI-thread side of the connection task: starts runs on a worker thread, owns the
// progress view, handles every notification the worker posts, answers the worker's questions,
// shows errors and decides what happens when a run ends.
#pragma once

#include "settings/ConnectionParameters.h"
#include "task/GuiRequestEvent.h"
#include "task/TaskEvents.h"
#include "task/TaskSequence.h"
#include "task/UserPrompts.h"

#include <wx/event.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class ConnectionWorker;
class ProgressView;
class RunResults;
class TaskChannel;
class TaskWindows;

class ConnectionTask : public wxEvtHandler, public UserPrompts {
public:
    // A proxy account may be locked after a few wrong passwords: after this many refusals in a
    // row the run ends as if the user had cancelled, with a message saying why.
    static constexpr int kMaxProxyRefusals = 3;

    ConnectionTask(TaskWindows& taskWindows, RunResults& runResults);
    ~ConnectionTask() override;
    ConnectionTask(const ConnectionTask&) = delete;
    ConnectionTask& operator=(const ConnectionTask&) = delete;

    // Without a sequence no run can start.
    void SetSequenceFactory(TaskSequenceFactory factory) { sequenceFactory = std::move(factory); }

    // GUI thread.
    [[nodiscard]] bool Start();
    [[nodiscard]] bool StartConnect(const wxString& url, const wxString& session);
    // A connection run with the parameters of the last one; while offline the connection dialog
    // asks for them when there were none. Nothing happens while a run is in progress.
    void Reload();
    [[nodiscard]] bool StartOpen(const wxString& url, const wxString& session, const wxString& target,
                                 bool extractOnly, bool displayErrors, bool openBrowser);
    bool IsRunning() const { return worker != nullptr; }
    // The application is ending: a worker still running is cancelled and posts into nothing
    // from now on, and the progress view goes while the toolkit's windows still exist. True
    // when no worker runs any more, so that what it reads may be released; false when it did
    // not end within a few seconds.
    [[nodiscard]] bool Shutdown();
    RunMode CurrentRunMode() const { return runMode; }
    // Start() ended because the user cancelled the connection dialog.
    bool StartCancelled() const { return startCancelled; }
    // The agent works with the saved configuration and has not connected since.
    bool IsOffline() const { return offline; }
    // What the connection dialog chose last; every run of the task connects with it.
    const ConnectionParameters& Parameters() const { return parameters; }
    void SetParameters(const ConnectionParameters& chosen) { parameters = chosen; }

    // The worker's questions, asked with the progress view out of the way.
    bool ReviewCertificate(TlsChannel& channel) override;
    wxString AnswerChallenge(const wxString& challenge) override;

    // Any thread.
    bool IsCancelled() const;
    ProgressView* GetSplash() const;

private:
    friend class TaskChannel;
    // Called by the channel with its lock held.
    bool IsCancelledLocked() const;

    void ReleaseWorker();
    [[nodiscard]] bool StartRun(RunMode mode, const wxString& url, const wxString& session,
                                const wxString& target, bool openBrowser);
    void OnTaskEvent(TaskEvent& event);
    void OnGuiRequest(GuiRequestEvent& event);
    void Handle(const TaskEvent& event);
    static void LogEvent(const TaskEvent& event);

    // One handler per notification.
    void Act(const TaskNote::StepCount& note);
    void Act(const TaskNote::Step& note);
    void Act(const TaskNote::CloseSplash& note);
    void Act(const TaskNote::Failure& note);
    void Act(const TaskNote::ProxyCredentials& note);
    void Act(const TaskNote::OpenUrl& note);
    void Act(const TaskNote::OpenBrowser& note);
    void Act(const TaskNote::RunEnd& note);
    void Act(const TaskNote::Progress& note);
    void Act(const TaskNote::Detail& note);
    void Act(const TaskNote::OpenFailed& note);
    void Act(const TaskNote::OpenCancelled& note);

    void EndConnectionRun();
    // What Start() does; `keepPassword`: after a run that failed for another reason than its
    // password, that password is filled in.
    [[nodiscard]] bool StartWithDialog(bool keepPassword);
    [[nodiscard]] bool ConnectionFailed();
    [[nodiscard]] bool LoadBackupConfiguration();
    // An open run needs the server: offered instead while offline.
    void OfferToConnect(const wxString& url);
    void ConnectFromOffline();

    void OpenSplash();
    void CloseSplash();
    // Runs `modal` (a dialog or a message box) with the progress view hidden, and shows the
    // view again once no prompt is up any more.
    template <typename Result>
    Result WithSplashHidden(const std::function<Result()>& modal);
    void HideSplash();
    void ShowSplashAgain();
    bool OnSplashClosed(ProgressView* closing);

    TaskWindows& windows;
    RunResults& results;
    TaskSequenceFactory sequenceFactory;
    std::shared_ptr<TaskChannel> channel;
    ConnectionParameters parameters;

    ConnectionWorker* worker = nullptr;  // owned; joined and deleted by ReleaseWorker
    uint32_t stepIndex = 0;
    uint32_t stepCount = 0;
    ProgressView* splash = nullptr;
    // Prompts on screen now (one may come up inside another's event loop); under the lock.
    int promptsUp = 0;
    RunMode runMode = RunMode::Idle;
    std::deque<std::unique_ptr<TaskEvent>> deferred;
    bool proxyRetry = false;
    // Credentials the proxy refused in a row; at kMaxProxyRefusals the user is asked no more.
    int proxyRefusals = 0;
    bool autoConnect = false;
    // A connection run (or the backup) has given the agent a configuration.
    bool connectedOnce = false;
    bool offline = false;
    bool startCancelled = false;
    // The class of the run's failure, if it reported one.
    std::optional<ErrorClass> failureClass;
    wxString lastError;
    // The open run's requester shows its failure, not a local dialog.
    bool displayErrors = false;
};
