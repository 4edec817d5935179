// SPDX-License-Identifier: MIT
// The program's arguments, held apart from the process's own argument area. That area is what
// /proc/<pid>/cmdline and ps show to every user of the machine, so the password given with
// "-w" or "--password" is overwritten there as soon as the arguments are copied; the framework
// and the command-line parser read the copies.
#pragma once

#include <vector>

class ProcessArguments {
public:
    // Copies `argv` (argc entries), then masks the passwords in the original.
    ProcessArguments(int argc, char** argv);
    // The copies are wiped: they hold the password in clear.
    ~ProcessArguments();
    ProcessArguments(const ProcessArguments&) = delete;
    ProcessArguments& operator=(const ProcessArguments&) = delete;

    // For wxEntry, which may take arguments out of the vector (the toolkit's own).
    int& Count() { return count; }
    char** Vector() { return pointers.data(); }

private:
    std::vector<std::vector<char>> copies;
    std::vector<char*> pointers;
    int count = 0;
};

// Overwrites, in place and keeping each argument's length, every byte of a password argument
// with '*': the value after "-w" or "--password", or joined to it ("-wSECRET", "-w=SECRET",
// "--password=SECRET"). Arguments after "--" are left alone. Masking a value that was not a
// password changes nothing but what others see.
void MaskPasswordArguments(int argc, char** argv);
