// SPDX-License-Identifier: MIT
// The GUI-thread side of the connection task: starts runs on a worker thread, owns the
// progress splash, handles every event the worker posts, shows errors and decides what
// happens when a run ends.
#pragma once

#include "task/CKwExecEvent.h"
#include "task/TaskEvents.h"
#include "task/TaskSequence.h"

#include <wx/event.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CKwSplashScreen;
class CKwTaskThread;
class TaskChannel;
class TaskHost;

class CKwTask : public wxEvtHandler {
public:
    explicit CKwTask(TaskHost& host);
    ~CKwTask() override;
    CKwTask(const CKwTask&) = delete;
    CKwTask& operator=(const CKwTask&) = delete;

    // Without a sequence no run can start.
    void SetSequenceFactory(TaskSequenceFactory factory) { sequenceFactory = std::move(factory); }

    // GUI thread.
    [[nodiscard]] bool Start();
    [[nodiscard]] bool StartConnect(const wxString& url, const wxString& session);
    [[nodiscard]] bool StartOpen(const wxString& url, const wxString& session, const wxString& target,
                                 bool extractOnly, int32_t delegateErrors, bool openBrowser);
    bool IsRunning() const { return worker != nullptr; }
    // The application is ending: a worker still running posts into nothing from now on, and
    // the splash goes while the toolkit's windows still exist.
    void Shutdown();
    int32_t RunMode() const { return runMode; }

    // Any thread.
    bool IsCancelled() const;
    CKwSplashScreen* GetSplash() const;

private:
    friend class TaskChannel;
    // Called by the channel with its lock held.
    int AddTextLocked(const wxString& text);
    bool IsCancelledLocked() const;

    [[nodiscard]] bool StartRun(TaskRunMode mode, const wxString& url, const wxString& session,
                                const wxString& target, bool openBrowser);
    void OnTaskEvent(wxCommandEvent& event);
    void OnExecEvent(CKwExecEvent& event);
    void Handle(const wxCommandEvent& event);
    void Act(int id, int argument);

    void ShowStep(int step);
    void ShowErrorMessage(int textIndex);
    void AskProxyCredentials();
    void OpenUrl(int textIndex);
    void EndRun();
    void EndConnectionRun();
    void ShowProgress(int percent);
    void ShowDetail(int textIndex);
    void ReportOpenFailure(int textIndex);
    void ReportOpenCancelled(int textIndex);

    [[nodiscard]] bool ConnectionFailed();
    [[nodiscard]] bool LoadBackupConfiguration();

    void OpenSplash();
    void CloseSplash();
    void SetSplashShown(bool shown);
    void OnSplashClose(wxCloseEvent& event);
    wxString TextAt(int index) const;

    TaskHost& host;
    TaskSequenceFactory sequenceFactory;
    std::shared_ptr<TaskChannel> channel;

    CKwTaskThread* worker = nullptr;
    uint32_t stepIndex = 0;
    uint32_t stepCount = 0;
    CKwSplashScreen* splash = nullptr;
    int32_t runMode = kRunIdle;
    std::vector<wxString> texts;
    std::deque<std::unique_ptr<wxCommandEvent>> deferred;
    bool proxyRetry = false;
    bool autoConnect = false;
    int32_t errorKind = 0;
    wxString lastError;
    int32_t delegateErrors = 0;

    wxDECLARE_EVENT_TABLE();
};
