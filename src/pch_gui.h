// SPDX-License-Identifier: MIT
// Precompiled header of the windows' layers, the agent program and the tests: the base one and
// the toolkit's window headers.
#pragma once
#include "pch_base.h"
#include <wx/wx.h>
