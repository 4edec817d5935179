// SPDX-License-Identifier: MIT
// The commands other programs send the agent: the word is the topic, the payload UTF-8 text.
#pragma once

#include "engines/UrlRouting.h"

#include <cstddef>
#include <string>

// A larger payload is refused unread; no command needs more.
inline constexpr size_t kMaxPayloadBytes = 1024 * 1024;

// Carries out one command and gives the agent's yes or no. Unknown words are refused; payloads that are not
// UTF-8 or over kMaxPayloadBytes are refused with a log line.
bool DispatchIncomingCommand(const std::string& topic, const std::string& payload, UrlRouting& routing);
