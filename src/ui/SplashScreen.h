// SPDX-License-Identifier: MIT
// The progress window of a connection task run: a picture with one line of text, a gauge
// that appears with the first progress value, and an abort button.
#pragma once

#include "task/ProgressView.h"

#include <wx/frame.h>

#include <atomic>
#include <functional>

class SplashScreenWindow;
class wxGauge;

class SplashScreen : public wxFrame, public ProgressView {
public:
    // Builds the splash and shows it centred on the screen.
    SplashScreen();

    void SetMainText(const wxString& text) override;
    void SetDetail(const wxString& detail) override;
    void SetProgress(int value, int range) override;
    void HideGauge() override;
    // Shows "Aborting..." and ignores every later update.
    void Abort();
    // Read by the worker thread, under the task's lock.
    bool IsAborted() const override { return aborted; }
    void SetShown(bool shown) override;
    bool IsShownToUser() const override { return IsShown(); }
    void SetCloseHandler(std::function<bool()> handler) override { closeHandler = std::move(handler); }
    void SetAbortQuits(bool quits) override;
    void Dismiss() override;

    // The line shown, as the user sees it.
    wxString LabelText() const;
    SplashScreenWindow* Panel() const { return panel; }
    wxGauge* Gauge() const { return gauge; }

private:
    void Display(const wxString& detail);
    void OnClose(wxCloseEvent& event);

    SplashScreenWindow* panel = nullptr;
    wxGauge* gauge = nullptr;
    std::atomic<bool> aborted{false};
    wxString mainText;
    std::function<bool()> closeHandler;
};
