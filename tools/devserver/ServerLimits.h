// SPDX-License-Identifier: MIT
// Every bound the development server puts on what a client may send or make it hold.
#pragma once

#include <cstddef>

namespace devserver {

// A command line, including a Kerberos ticket of the longest size that travels on the line
// (10240 characters) with its service name and quoting.
constexpr std::size_t kMaxCommandLineBytes = 32768;
// Output data a client may send after an "=" request (credentials, long tickets).
constexpr std::size_t kMaxOutputDataBytes = 1024 * 1024;
// Largest configuration document or script file read at start.
constexpr std::size_t kMaxContentFileBytes = 64 * 1024 * 1024;
// Package bytes are read from disk and written to the client in pieces of this size.
constexpr std::size_t kPackageChunkBytes = 16384;
// Clients served at the same time; further connections are closed at once.
constexpr int kDefaultMaxClients = 64;
// A client waiting longer than this between commands is dropped. Generous, because the agent
// may sit at a challenge dialog while the user looks for the answer.
constexpr int kDefaultIdleTimeoutSeconds = 600;
// A client that does not read its reply for this long is dropped.
constexpr int kDefaultWriteTimeoutSeconds = 30;
constexpr int kDefaultPort = 8443;

}  // namespace devserver
