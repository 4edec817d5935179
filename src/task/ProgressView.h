// SPDX-License-Identifier: MIT
// The progress window of a run as the task drives it. The user interface provides it (the
// splash); the task owns it from creation until Dismiss.
#pragma once

#include <wx/string.h>

#include <functional>

class ProgressView {
public:
    virtual ~ProgressView() = default;

    virtual void SetMainText(const wxString& text) = 0;
    virtual void SetDetail(const wxString& detail) = 0;
    virtual void SetProgress(int value, int range) = 0;
    virtual void HideGauge() = 0;
    // The user asked to abort the run. Read by the worker thread, under the task's lock.
    virtual bool IsAborted() const = 0;

    virtual void SetShown(bool shown) = 0;
    virtual bool IsShownToUser() const = 0;
    // Called when the window system closes the view; true when the handler took care of it
    // (it then dismisses the view), false to let the window close by itself.
    virtual void SetCloseHandler(std::function<bool()> handler) = 0;
    // Whether aborting this run also ends the agent (its first connection) or only the run.
    virtual void SetAbortQuits(bool) {}
    // Hides the view and destroys it; the task no longer uses it afterwards.
    virtual void Dismiss() = 0;
};
