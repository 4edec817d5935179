// SPDX-License-Identifier: MIT
// Process-wide set-up of the socket layer.
#pragma once

// A write to a socket whose peer has gone must fail with EPIPE rather than end the process.
void InitSocketLayer();
