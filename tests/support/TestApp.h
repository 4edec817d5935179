// SPDX-License-Identifier: MIT
// Every test program runs inside a minimal GUI application so that windows, timers, images
// and the event loop work as in the agent.
#pragma once

// Runs pending events until `done` returns true or `seconds` pass; returns `done()`.
bool RunEventLoopUntil(bool (*done)(void*), void* context, double seconds);

template <typename Predicate>
bool RunEventLoopUntil(Predicate predicate, double seconds)
{
    return RunEventLoopUntil([](void* p) { return (*static_cast<Predicate*>(p))(); }, &predicate, seconds);
}
