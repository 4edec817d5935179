// SPDX-License-Identifier: MIT
// Requests the worker thread hands to the GUI thread. The GUI thread runs Execute on the copy
// the event queue holds; the worker's own instance stays on its stack.
#pragma once

#include <wx/event.h>

class GuiRequestEvent;
wxDECLARE_EVENT(EVT_GUI_REQUEST_TYPE, GuiRequestEvent);

class GuiRequestEvent : public wxEvent {
public:
    GuiRequestEvent();
    GuiRequestEvent(const GuiRequestEvent& other) = default;

    // Runs the request on the GUI thread.
    virtual void Execute() = 0;
};

typedef void (wxEvtHandler::*GuiRequestEventFunction)(GuiRequestEvent&);
#define GuiRequestEventHandler(func) wxEVENT_HANDLER_CAST(GuiRequestEventFunction, func)
#define EVT_GUI_REQUEST(func) wx__DECLARE_EVT0(EVT_GUI_REQUEST_TYPE, GuiRequestEventHandler(func))

// Where a worker posts its exec events: the connection task, or nobody once the task is gone.
class GuiRequestPoster {
public:
    virtual ~GuiRequestPoster() = default;
    // Queues a copy of `event`; false when nobody will ever handle it.
    [[nodiscard]] virtual bool PostGuiRequest(const GuiRequestEvent& event) = 0;
};
