// SPDX-License-Identifier: MIT
// Running a desktop helper program (xdg-mime and the like) to the end and reading what it
// prints. The program is found on PATH and started without a shell; it runs with the agent's
// environment, its standard input closed. No event loop is needed, so it works before the
// application has one.
#pragma once

#include <string>
#include <vector>

struct CommandOutput {
    bool started = false;  // false: the program could not be run at all
    int status = -1;       // exit status; -1 when it ended by a signal
    std::string output;    // standard output, as printed
};

CommandOutput RunForOutput(const std::vector<std::string>& argv);
