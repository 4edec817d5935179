// SPDX-License-Identifier: MIT
#include "task/CKwExecEvent.h"

// Registers the exec event type, which every exec event carries.
wxDEFINE_EVENT(KW_EVT_EXEC, CKwExecEvent);

CKwExecEvent::CKwExecEvent() : wxEvent(0, KW_EVT_EXEC) {}
