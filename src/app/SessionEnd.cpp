// SPDX-License-Identifier: MIT
#include "app/SessionEnd.h"

#include "app/AgentApp.h"
#include "base/Log.h"
#include "platform/gtk/modal_dialogs.h"
#include "ui/connect/ConnectDialog.h"

#include <wx/app.h>
#include <wx/dialog.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

// How long the agent may take to wind down once the session has ended.
constexpr int kQuitGraceSeconds = 5;

// Every dialog still waiting for an answer gets Cancel: nobody is left to give one.
void CancelOpenDialogs()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }
    CancelNativeDialogs();
}

// Should the agent still be running after the grace period (a handler that opened yet another
// box, a worker that does not answer), it leaves anyway rather than hang the logout.
void StartQuitWatchdog()
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(kQuitGraceSeconds));
        LogPrintf("still running %d s after the end of the session: leaving now", kQuitGraceSeconds);
        _exit(0);
    }).detach();
}

void OnTerminateSignal(int signal)
{
    LogPrintf("signal %d: ending the session", signal);
    AgentApp* app = TheAgentApp();
    if (app == nullptr)
        return;
    app->ReallyQuit();
    CancelOpenDialogs();
    StartQuitWatchdog();
}

}  // namespace

void InstallSessionEndHandlers(wxAppConsole& application)
{
    application.SetSignalHandler(SIGTERM, OnTerminateSignal);
    application.SetSignalHandler(SIGINT, OnTerminateSignal);
}

void EndModalConnectionDialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<ConnectDialog*>(window);
        if (dialog != nullptr && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }
}
