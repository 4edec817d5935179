// SPDX-License-Identifier: MIT
// The challenge prompt: the password-entry dialog in which the user answers a challenge of the
// server. Runs on the GUI thread while the worker waits for the answer.
#pragma once

#include <wx/string.h>

// Shows the prompt for `challenge` (masked input, caption "Challenge", no parent, centred).
// The text entered; empty when dismissed.
wxString RunChallengePrompt(const wxString& challenge);
