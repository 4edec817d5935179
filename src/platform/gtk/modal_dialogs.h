// SPDX-License-Identifier: MIT
// Ending the dialogs that hold the user's attention when the session ends.
#pragma once

// Answers every open native dialog (message boxes run by the desktop toolkit itself) with
// Cancel, so that their nested loops return.
void CancelNativeDialogs();
