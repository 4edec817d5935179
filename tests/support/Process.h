// SPDX-License-Identifier: MIT
// Starting the project's real programs from tests.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

struct ProcessResult {
    int exitCode = -1;    // -1 when ended by a signal or not run
    int signal = 0;
    std::string output;   // standard output and standard error together
};

// Runs a program to its end (killed after `timeoutSeconds`), with `env` added to the
// environment; a value of "\x01" removes that variable.
ProcessResult RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                         double timeoutSeconds = 60);

// A program that runs in the background until stopped or destroyed.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                      const std::string& outputFile = "/dev/null");
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // Sends `signal` and waits up to `timeoutSeconds`; returns the exit status as RunProgram does.
    ProcessResult Stop(int signal, double timeoutSeconds = 20);

private:
    pid_t pid_ = -1;
    ProcessResult result_;
    bool reaped_ = false;
};

// Path of a program built into the build directory.
std::string BuiltProgram(const std::string& name);

// Polls `predicate` every 50 ms for up to `seconds`.
bool WaitFor(const std::string& what, double seconds, bool (*predicate)(void*), void* context);
template <typename Predicate>
bool WaitFor(const std::string& what, double seconds, Predicate predicate)
{
    return WaitFor(what, seconds, [](void* p) { return (*static_cast<Predicate*>(p))(); }, &predicate);
}
