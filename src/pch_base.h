// SPDX-License-Identifier: MIT
// Precompiled header of the layers below the windows: the toolkit's base headers nearly every
// file includes. Built without GUI support, like those layers.
#pragma once
#include <wx/defs.h>
#include <wx/string.h>
#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/event.h>
#include <wx/app.h>
#include <wx/utils.h>
#include <wx/stream.h>
#include <wx/timer.h>
#include <wx/filename.h>
#include <wx/buffer.h>
#include <wx/thread.h>
#include <string>
#include <vector>
#include <memory>
