// SPDX-License-Identifier: MIT
// The progress window of a connection task run: a picture with one line of text, a gauge
// that appears with the first progress value, and an abort button.
#pragma once

#include <wx/frame.h>

#include <atomic>

class CKwSplashScreenWindow;
class wxGauge;
class wxStaticText;

class CKwSplashScreen : public wxFrame {
public:
    // Builds the splash and shows it centred on the screen.
    CKwSplashScreen();

    void SetMainText(const wxString& text);
    void SetDetail(const wxString& detail);
    void SetProgress(int value, int range);
    void HideGauge();
    // Shows "Aborting..." and ignores every later update.
    void Abort();
    // Read by the worker thread, under the task's lock.
    bool IsAborted() const { return aborted; }

    // The line shown, as the user sees it.
    wxString LabelText() const;
    CKwSplashScreenWindow* Panel() const { return panel; }
    wxGauge* Gauge() const { return gauge; }

private:
    void Display(const wxString& detail);

    CKwSplashScreenWindow* panel = nullptr;
    wxStaticText* label = nullptr;
    wxGauge* gauge = nullptr;
    std::atomic<bool> aborted{false};
    wxString mainText;
};
