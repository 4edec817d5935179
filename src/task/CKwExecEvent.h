// SPDX-License-Identifier: MIT
// Requests the worker thread hands to the GUI thread. The GUI thread runs Execute on the copy
// the event queue holds; the worker's own instance stays on its stack.
#pragma once

#include <wx/event.h>

class CKwExecEvent;
wxDECLARE_EVENT(KW_EVT_EXEC, CKwExecEvent);

class CKwExecEvent : public wxEvent {
public:
    CKwExecEvent();
    CKwExecEvent(const CKwExecEvent& other) = default;

    // Runs the request on the GUI thread.
    virtual void Execute() = 0;
};

typedef void (wxEvtHandler::*CKwExecEventFunction)(CKwExecEvent&);
#define CKwExecEventHandler(func) wxEVENT_HANDLER_CAST(CKwExecEventFunction, func)
#define EVT_KW_EXEC(func) wx__DECLARE_EVT0(KW_EVT_EXEC, CKwExecEventHandler(func))

// Where a worker posts its exec events: the connection task, or nobody once the task is gone.
class ExecEventPoster {
public:
    virtual ~ExecEventPoster() = default;
    // Queues a copy of `event`; false when nobody will ever handle it.
    [[nodiscard]] virtual bool PostExecEvent(const CKwExecEvent& event) = 0;
};
