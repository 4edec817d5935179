// SPDX-License-Identifier: MIT
// Pictures of X windows on the test's X server. A window that has just been mapped shows its
// background alone until its program has painted it, later still on a busy machine: a picture
// counts once it shows more than one colour, and the capture is taken again until then, for a
// bounded while, never after a fixed pause.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

class wxImage;

// How long a window may take to be mapped and painted before it counts as never drawn.
inline constexpr double kDrawnWithinSeconds = 15;

// Where the picture `name` is saved for people to look at: <build>/<name>.png.
std::string PicturePath(const std::string& name);

// One capture of the X window `id` (decimal, as xdotool prints it) into `path`, read back into
// `picture`. The file appears whole or not at all, so a test of another program that saves a
// picture of the same name at the same moment never reads a half-written one.
testing::AssertionResult CaptureWindow(const std::string& id, const std::string& path, wxImage& picture);

// Fails with "<name>: the picture is blank" when `picture` is a single colour.
testing::AssertionResult ShowsDrawing(const wxImage& picture, const std::string& name);

// Runs `attempt` until it succeeds or kDrawnWithinSeconds have passed; the last failure is what a
// window that never shows reports.
testing::AssertionResult RetriedUntilDrawn(const std::function<testing::AssertionResult()>& attempt);

// Saves what the window `id` of another program shows into PicturePath(name) once it is drawn.
testing::AssertionResult SavesWindowPicture(const std::string& id, const std::string& name);

// Succeeds once the window `id` of another program is drawn: a program that has painted its
// window has handled its mapping, so the keys sent to it from then on reach its controls.
testing::AssertionResult IsDrawn(const std::string& id);
