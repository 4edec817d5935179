// SPDX-License-Identifier: MIT
#include "platform/child_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>
#include <thread>

namespace {

// Where execvp looks when the environment has no PATH.
constexpr char kDefaultSearchPath[] = "/bin:/usr/bin";

std::string SearchPath(const std::vector<std::string>& environment)
{
    for (const std::string& entry : environment) {
        if (entry.rfind("PATH=", 0) == 0)
            return entry.substr(5);
    }
    return kDefaultSearchPath;
}

// The files to try for `program`, in order. An empty PATH entry is the current directory.
std::vector<std::string> Candidates(const std::string& program, const std::vector<std::string>& environment)
{
    if (program.find('/') != std::string::npos)
        return {program};
    std::vector<std::string> files;
    const std::string path = SearchPath(environment);
    size_t start = 0;
    for (;;) {
        const size_t end = path.find(':', start);
        const std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        files.push_back(dir.empty() ? program : dir + "/" + program);
        if (end == std::string::npos)
            return files;
        start = end + 1;
    }
}

// Errors after which execvp goes on with the next PATH entry.
bool TriesNextEntry(int error)
{
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == ESTALE || error == ENODEV ||
           error == ETIMEDOUT;
}

// The settings every child starts with: the agent blocks or ignores signals for itself (a
// broken pipe, for one), its descriptors belong to it.
class SpawnSettings {
public:
    SpawnSettings()
    {
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attributes, &all);
        // A group of its own, so that ending the program reaches whatever it started too.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    }
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // glibc runs the child on the parent's memory until the exec, so a failed exec comes back
    // as the answer here.
    int Spawn(pid_t& pid, const std::string& file, char* const argv[], char* const envp[]) const
    {
        return posix_spawn(&pid, file.c_str(), &actions, &attributes, argv, envp);
    }

private:
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

std::vector<char*> NullTerminated(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

StartedChild StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    StartedChild started;
    int error = ENOENT;
    if (!argv.empty() && !argv.front().empty()) {
        const SpawnSettings settings;
        const std::vector<char*> args = NullTerminated(argv);
        const std::vector<char*> envp = NullTerminated(environment);
        bool denied = false;
        for (const std::string& file : Candidates(argv.front(), environment)) {
            pid_t pid = 0;
            error = settings.Spawn(pid, file, args.data(), envp.data());
            if (error == 0) {
                started.pid = pid;
                return started;
            }
            if (!TriesNextEntry(error))
                break;
            denied = denied || error == EACCES;
        }
        // As execvp: a file found but not executable says more than the last miss.
        if (denied && TriesNextEntry(error))
            error = EACCES;
    }
    started.failure = std::generic_category().message(error);
    return started;
}

int ExitCodeOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return -WTERMSIG(waitStatus);
    return -1;
}

bool ChildHasEnded(long pid)
{
    if (pid <= 0)
        return true;
    siginfo_t info{};
    // WNOWAIT leaves the child a zombie for whoever reaps it; ECHILD means it is gone already.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == static_cast<pid_t>(pid);
}

void EndProcessGroups(const std::vector<long>& leaders, const std::vector<long>& toSignal,
                      std::chrono::milliseconds grace)
{
    for (const long leader : toSignal) {
        if (leader > 0)
            kill(-static_cast<pid_t>(leader), SIGTERM);
    }
    const auto deadline = std::chrono::steady_clock::now() + grace;
    const auto allEnded = [&] {
        return std::all_of(leaders.begin(), leaders.end(), [](long leader) { return ChildHasEnded(leader); });
    };
    while (!allEnded() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const long leader : leaders) {
        if (leader > 0)
            kill(-static_cast<pid_t>(leader), SIGKILL);
    }
}
