// SPDX-License-Identifier: MIT
// The colour of a progress bar's filled part, which the desktop theme otherwise chooses.
#pragma once

class wxGauge;
class wxColour;

void SetGaugeBarColour(wxGauge& gauge, const wxColour& colour);
