// SPDX-License-Identifier: MIT
// What the agent does without a window, and so without an X server: its help, and the
// diagnostics for administrators. They run before the toolkit's GUI is initialised.
#pragma once

// Some argument asks for a windowless command.
bool WantsWindowlessCommand(int argc, char** argv);

// Parses the whole command line, runs the command and answers the exit status.
int RunWindowlessCommand(int argc, char** argv);
