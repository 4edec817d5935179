// SPDX-License-Identifier: MIT
#include "support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env)
{
    for (const auto& [name, value] : env) {
        if (value == "\x01")
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    fprintf(stderr, "exec %s: %s\n", args[0], strerror(errno));
    _exit(127);
}

void FillStatus(ProcessResult& result, int status)
{
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
}

bool WaitPid(pid_t pid, int& status, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         double timeoutSeconds)
{
    ProcessResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        ExecChild(argv, env);
    }
    close(pipeFds[1]);
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    bool ended = false;
    char buffer[4096];
    while (!ended) {
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            result.output.append(buffer, static_cast<size_t>(n));
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.output += "\n[killed after timeout]";
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    FillStatus(result, status);
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::string>& env, const std::string& outputFile)
{
    pid_ = fork();
    if (pid_ == 0) {
        const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        ExecChild(argv, env);
    }
}

BackgroundProcess::~BackgroundProcess()
{
    if (pid_ > 0 && !reaped_)
        Stop(SIGKILL, 5);
}

bool BackgroundProcess::Running()
{
    if (reaped_)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        FillStatus(result_, status);
        reaped_ = true;
        return false;
    }
    return true;
}

ProcessResult BackgroundProcess::Stop(int signal, double timeoutSeconds)
{
    if (!Running())
        return result_;
    kill(pid_, signal);
    int status = 0;
    if (!WaitPid(pid_, status, timeoutSeconds)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        result_.output = "[killed: did not stop in time]";
    }
    FillStatus(result_, status);
    reaped_ = true;
    return result_;
}

std::string BuiltProgram(const std::string& name)
{
    return std::string(CORVANE_BUILD_DIR) + "/" + name;
}

bool WaitFor(const std::string&, double seconds, bool (*predicate)(void*), void* context)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!predicate(context)) {
        if (std::chrono::steady_clock::now() > deadline)
            return predicate(context);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
