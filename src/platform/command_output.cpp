// SPDX-License-Identifier: MIT
#include "platform/command_output.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Reads until end of file, retrying after EINTR; any other read error ends the text early with
// what was gathered so far.
extern char** environ;

namespace {

constexpr size_t kReadChunk = 4096;

std::string ReadAll(int fd)
{
    std::string text;
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0)
            text.append(chunk, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    return text;
}

// Retries after EINTR; a normal exit gives its status, while a signal or a failed wait gives -1.
int WaitForStatus(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

CommandOutput RunForOutput(const std::vector<std::string>& argv)
{
    CommandOutput result;
    if (argv.empty())
        return result;
    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of the child; the dup2 below gives it a copy as standard
    // output, which does not carry the flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closed here, or the read below would never see end of file.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return result;
    }
    // Reading before waiting means a child that fills the pipe is never left blocked while the
    // parent waits for it.
    result.output = ReadAll(pipeEnds[0]);
    close(pipeEnds[0]);
    result.status = WaitForStatus(pid);
    // posix_spawnp reports a missing program through the child: it exits with 127.
    result.started = result.status != 127;
    return result;
}
