// SPDX-License-Identifier: MIT
#include "support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The environment of a child: this process's own with `env` applied, built before the fork so
// that the child only calls async-signal-safe functions until exec.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& env)
{
    std::map<std::string, std::string> merged;
    // An environ entry without '=' is skipped. The map orders the result by name and keeps one
    // value for each name.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : env) {
        // Erasing a name that is not set does nothing.
        if (value == "\x01")
            merged.erase(name);
        else
            merged[name] = value;
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : merged)
        entries.push_back(name + "=" + value);
    return entries;
}

// The pointers point into `texts`, so they are valid only while those strings live unchanged. The
// trailing null ends the array as exec requires.
std::vector<char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// What a child needs for exec, prepared in the parent.
struct ChildImage {
    // Members are initialised in declaration order, so arguments and environment exist before argp
    // and envp point into them. Swapping the fields would leave the pointers dangling.
    ChildImage(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env)
        : arguments(argv), environment(ChildEnvironment(env)), argp(Pointers(arguments)), envp(Pointers(environment))
    {
    }
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<char*> argp;
    std::vector<char*> envp;
};

// The child dies with the thread that forked it (`dieWithParent`), so that an aborted or killed
// test leaves none of its programs behind. Only the main thread lives as long as the test; a
// child forked elsewhere is left to the process group that the test program ends at exit.
[[noreturn]] void ExecChild(const ChildImage& image, pid_t parent, bool dieWithParent)
{
    // The death signal only follows a parent still alive when prctl runs. If the parent has gone
    // since the fork, getppid no longer equals `parent` and the child exits with 127 at once.
    if (dieWithParent && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent))
        _exit(127);
    // execvpe returns only on failure. The message goes to whatever fd 2 is by now, and 127 is the
    // exit code the caller sees.
    execvpe(image.argp[0], image.argp.data(), image.envp.data());
    static const char message[] = "exec failed\n";
    [[maybe_unused]] const ssize_t written = write(2, message, sizeof message - 1);
    _exit(127);
}

bool OnMainThread()
{
    // On Linux, the main thread's thread id equals the process id.
    return gettid() == getpid();
}

void FillStatus(ProcessResult& result, int status)
{
    // A status that is neither an exit nor a signal leaves exitCode -1 and signal 0.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
}

bool WaitPid(pid_t pid, int& status, double seconds)
{
    // Polls every 20 ms. On false, `status` is left as the caller set it and the child is still
    // unreaped.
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
    // If the pipe cannot be made, the result keeps exitCode -1 and empty output.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    const ChildImage image(argv, env);
    const pid_t parent = getpid();
    // The calling thread waits for the child below, so it outlives it whichever thread it is.
    const pid_t pid = fork();
    if (pid == 0) {
        // The dup2 copies have close-on-exec cleared, so they survive exec while the original pipe
        // descriptors close there.
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        ExecChild(image, parent, true);
    }
    // The child holds the only remaining write end, so the final read sees end of file once it has
    // ended.
    close(pipeFds[1]);
    // Non-blocking reads return -1 when the pipe is empty, which ends each draining loop instead
    // of stalling the wait.
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    bool ended = false;
    char buffer[4096];
    // Draining before each waitpid keeps a child that writes more than the pipe holds from
    // blocking forever.
    while (!ended) {
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            result.output.append(buffer, static_cast<size_t>(n));
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        // A child past the deadline is killed and reaped. The result then has exitCode -1, signal
        // SIGKILL and the timeout note appended.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.output += "\n[killed after timeout]";
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Catches output written between the last read and the child's exit.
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
    const ChildImage image(argv, env);
    const pid_t parent = getpid();
    // The flag is decided here, before the fork, on the thread that forks.
    const bool dieWithParent = OnMainThread();
    pid_ = fork();
    if (pid_ == 0) {
        // If the file cannot be opened, the child keeps this process's standard output and
        // standard error.
        const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        ExecChild(image, parent, dieWithParent);
    }
}

BackgroundProcess::~BackgroundProcess()
{
    // Any child not yet reaped is killed outright, waiting up to 5 seconds.
    if (pid_ > 0 && !reaped_)
        Stop(SIGKILL, 5);
}

bool BackgroundProcess::Running()
{
    if (reaped_)
        return false;
    int status = 0;
    // Once reaped, the pid is never waited on again, and result_ keeps the status for Stop.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        FillStatus(result_, status);
        reaped_ = true;
        return false;
    }
    return true;
}

ProcessResult BackgroundProcess::Stop(int signal, double timeoutSeconds)
{
    // A program that has already ended gets no signal; its stored result is returned.
    if (!Running())
        return result_;
    kill(pid_, signal);
    int status = 0;
    // If `signal` does not end the program within timeoutSeconds, it is killed, and the output
    // records that it did not stop.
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
        // The predicate gets one more check after the deadline, so a condition met during the last
        // sleep still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return predicate(context);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
