// SPDX-License-Identifier: MIT
// The TLS channel seen from the task tests, which cannot include the channel's headers
// beside the task's (both name the error classes).
#pragma once

class RunContext;

// Hands the certificate of a TLS channel that has no session to the review, as the
// handshake does, and returns the decision.
bool ReviewChannelWithoutSession(RunContext* task);
