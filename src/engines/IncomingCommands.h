// SPDX-License-Identifier: MIT
// The commands other programs send the agent: the word is the topic, the payload UTF-8 text.
#pragma once

#include "engines/IpcFrame.h"
#include "engines/UrlRouting.h"

#include <cstddef>
#include <string>

// Carries out one command and gives the agent's yes or no. Unknown words are refused; payloads that are not
// UTF-8 or over kMaxPayloadBytes are refused with a log line.
bool DispatchIncomingCommand(const std::string& topic, const std::string& payload, UrlRouting& routing);
