// SPDX-License-Identifier: MIT
// Precompiled header: the toolkit headers nearly every file includes.
#pragma once
#include <wx/wx.h>
#include <wx/string.h>
#include <wx/filename.h>
#include <wx/buffer.h>
#include <wx/thread.h>
#include <string>
#include <vector>
#include <memory>
