// SPDX-License-Identifier: MIT
// The texts of the steps a run goes through, as the progress splash shows them.
#pragma once

#include "net/RunSteps.h"

#include <wx/string.h>

// Steps 0 to kLastStep exist; "Done" is the last.
constexpr int kLastStep = 18;

// The translated text of `step`, the product name filled in; empty for an unknown step.
wxString StepText(RunStep step);
