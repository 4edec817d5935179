// SPDX-License-Identifier: MIT
#include "task/GuiRequestEvent.h"

wxDEFINE_EVENT(EVT_GUI_REQUEST_TYPE, GuiRequestEvent);

// The id is 0; handlers match on the event type alone.
GuiRequestEvent::GuiRequestEvent() : wxEvent(0, EVT_GUI_REQUEST_TYPE) {}
