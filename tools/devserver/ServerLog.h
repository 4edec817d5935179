// SPDX-License-Identifier: MIT
// The server's log: one line per event on standard error, safe from every client thread.
// Standard output is kept for the lines a starting test reads (fingerprint and port).
#pragma once

namespace devserver {

void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace devserver
