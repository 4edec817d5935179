// SPDX-License-Identifier: MIT
// The agent as its user meets it, under a private X server with a notification area (trayer),
// against the development server, each row next to a reference:
//   bench-desktop [WORK_DIR]   (default: bench-desktop-work beside the program)
// - start-up: from exec to the notification icon shown and the connection dialog mapped, next
//   to bench-minimal-tray, a program that shows an icon and one dialog and does nothing else.
//   Both are seen through the X server: the icon is a window of the process embedded in the
//   notification area, the dialog a top-level window of it, both viewable.
// - cached start: a connection run with every package already in the cache (no byte of a package
//   downloaded), from its first step to its end as the agent log tells them, next to the bare
//   protocol exchange such a run needs (the commands the agent sends in it: HELLO, SET SERVER,
//   SET STRUCT-FORMAT, FEAT, AUTH with its output data, GET KW-CONFIG, QUIT) made by a minimal
//   TLS client. On loopback that exchange takes a few milliseconds, so a second row measures
//   the same pair against a server whose every reply comes 2 ms late, as from a server on the
//   local network.
// - idle cost: resident memory and wake-ups per minute (context switches of all threads) of the
//   agent sitting connected in the notification area (its run over and its notification popup
//   gone), next to bench-minimal-tray --tray-only in the same notification area over the same
//   window (CORVANE_BENCH_IDLE_SECONDS, default 60).
#include "common/BenchFiles.h"
#include "common/BenchRow.h"
#include "common/BenchWait.h"
#include "common/LoopbackTlsClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr int kRuns = 5;
constexpr int kIdleRounds = 3;
constexpr double kIdleSecondsDefault = 60;
constexpr double kSettleSeconds = 2;
constexpr double kPopupSeconds = 10;
constexpr double kWaitSeconds = 60;
constexpr char kLogin[] = "demo";
constexpr char kPassword[] = "bench-pw";
constexpr int kDistantReplyMs = 2;
constexpr char kRunStartLine[] = "1/10: Resolving server name";
constexpr char kRunEndLine[] = "CKwTask: event 510/0";

using bench::Clock;
using bench::ReadWhole;
using bench::SecondsSince;
using bench::WaitUntil;
using bench::WriteWhole;

// A child process with its standard streams on files, stopped with SIGTERM when it goes.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const fs::path& output, int extraFd = -1)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (extraFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { Stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid; }
    bool Running()
    {
        if (pid <= 0)
            return false;
        if (waitpid(pid, nullptr, WNOHANG) == 0)
            return true;
        pid = 0;
        return false;
    }
    void Stop()
    {
        if (!Running())
            return;
        kill(pid, SIGTERM);
        if (!WaitUntil(10, [&] { return waitpid(pid, nullptr, WNOHANG) != 0; })) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = 0;
    }

private:
    pid_t pid = 0;
};

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// What the X server shows of one process.
struct Shown {
    bool icon = false;    // a viewable window of it embedded in another (the notification area)
    bool dialog = false;  // a viewable top-level window of it
};

// The X server of the run: Xvfb on a free display, and trayer as the notification area.
class Desktop {
public:
    explicit Desktop(const fs::path& work)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        xvfb = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                                "1280x1024x24", "-nolisten", "tcp"},
                                       work / "xvfb.log", pipeFds[1]);
        close(pipeFds[1]);
        std::string number;
        char c = 0;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeFds[0]);
        if (number.empty())
            return;
        name = ":" + number;
        setenv("DISPLAY", name.c_str(), 1);
        display = XOpenDisplay(name.c_str());
        if (display == nullptr)
            return;
        XSetErrorHandler(IgnoreXError);
        pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        trayAtom = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
        tray = std::make_unique<Child>(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right",
                                                                "--widthtype", "percent", "--width", "100",
                                                                "--height", "28", "--SetDockType", "true"},
                                       work / "trayer.log");
        hasTray = WaitUntil(10, [&] { return XGetSelectionOwner(display, trayAtom) != None; });
    }
    ~Desktop()
    {
        tray.reset();
        if (display != nullptr)
            XCloseDisplay(display);
        xvfb.reset();
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool Ready() const { return display != nullptr; }
    bool HasTray() const { return hasTray; }

    Shown Windows(pid_t pid)
    {
        Shown shown;
        const Window root = DefaultRootWindow(display);
        Walk(root, root, pid, shown);
        return shown;
    }

private:
    pid_t WindowPid(Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        pid_t found = 0;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr && items == 1 && format == 32)
            found = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        if (data != nullptr)
            XFree(data);
        return found;
    }

    void Walk(Window window, Window root, pid_t pid, Shown& shown)
    {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
            return;
        if (window != root && WindowPid(window) == pid) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
                attributes.width > 1 && attributes.height > 1) {
                if (parent == root)
                    shown.dialog = true;
                else
                    shown.icon = true;
            }
        }
        for (unsigned int i = 0; i < count; ++i)
            Walk(children[i], root, pid, shown);
        if (children != nullptr)
            XFree(children);
    }

    std::unique_ptr<Child> xvfb;
    std::unique_ptr<Child> tray;
    std::string name;
    Display* display = nullptr;
    Atom pidAtom = None;
    Atom trayAtom = None;
    bool hasTray = false;
};

// corvane-devserver on the demo content with one user, for the whole run, with any further
// arguments (a fault that delays every reply, say).
class DevServer {
public:
    DevServer(const std::string& program, const fs::path& content, const fs::path& output,
              const std::vector<std::string>& extraArguments = {})
    {
        std::vector<std::string> arguments{program, "--port", "0", "--content", content.string()};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        server = std::make_unique<Child>(arguments, output);
        WaitUntil(30, [&] {
            std::istringstream lines(ReadWhole(output));
            std::string line;
            while (std::getline(lines, line) && !lines.eof()) {
                if (line.rfind("fingerprint ", 0) == 0)
                    fingerprint = line.substr(12);
                else if (line.rfind("port ", 0) == 0)
                    port = std::atoi(line.c_str() + 5);
            }
            return port != 0 || !server->Running();
        });
    }
    int port = 0;
    std::string fingerprint;

private:
    std::unique_ptr<Child> server;
};

// The reply to one command: lines up to the status line (+ or -), input-data blocks skipped.
// With `dataWanted`, the server's request for output data ("=") ends it too. True on "+" or "=".
bool ReadReply(SSL* session, std::string& pending, bool dataWanted)
{
    char buffer[16384];
    for (;;) {
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            if (line.rfind('>', 0) == 0) {
                const size_t block = std::strtoull(line.c_str() + 1, nullptr, 10) + 1;
                if (pending.size() < end + 1 + block)
                    break;
                pending.erase(0, end + 1 + block);
                continue;
            }
            pending.erase(0, end + 1);
            if (dataWanted && line == "=")
                return true;
            if (!line.empty() && (line[0] == '+' || line[0] == '-'))
                return line[0] == '+';
        }
        const int got = SSL_read(session, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        pending.append(buffer, static_cast<size_t>(got));
    }
}

bool Send(SSL* session, const std::string& bytes)
{
    return SSL_write(session, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

// The bare exchange of a connection run that finds everything cached, the commands the agent
// sends in such a run: a TLS session with the agent's settings, each command sent once its
// predecessor's reply is in, the credentials as output data after AUTH.
bool BareExchange(int port)
{
    const bench::LoopbackTlsClient client(port);
    SSL* session = client.Session();
    bool ok = client.Connected();
    const std::string credentials = std::string("SIMPLE-PLAIN ") + kLogin + " " + kPassword;
    const std::string server = "127.0.0.1:" + std::to_string(port);
    const struct {
        std::string command;
        std::string outputData;
    } steps[] = {
        {"HELLO KW/1.0 bench", ""},
        {"SET SERVER " + server, ""},
        {"SET STRUCT-FORMAT ZJSON", ""},
        {"FEAT PLATFORM-LINUX,TN-CONFIG,TN-SCHEME,TN-BINARYPATCH,TN-MULTIWORKER,TN-FILESUBSTITUTION", ""},
        {"AUTH", credentials},
        {"GET KW-CONFIG", ""},
        {"QUIT", ""},
    };
    std::string pending;
    for (const auto& step : steps) {
        const bool withData = !step.outputData.empty();
        ok = ok && Send(session, step.command + "\n") && ReadReply(session, pending, withData);
        if (withData) {
            // "> N", the bytes and a line end; appended rather than added to a literal, which
            // GCC 12 warns about wrongly.
            std::string block("> ");
            block += std::to_string(step.outputData.size());
            block += "\n";
            block += step.outputData;
            block += "\n";
            ok = ok && Send(session, block) && ReadReply(session, pending, false);
        }
        if (!ok) {
            std::fprintf(stderr, "bare exchange: %s failed\n", step.command.c_str());
            break;
        }
    }
    return ok;
}

// Resident memory in MiB and the context switches of each thread of `pid` so far.
struct Usage {
    double rssMiB = 0;
    std::map<std::string, double> switches;  // by thread id
};

Usage ProcessUsage(pid_t pid)
{
    Usage usage;
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::istringstream status(ReadWhole(proc / "status"));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            usage.rssMiB = std::atof(line.c_str() + 6) / 1024;
    std::error_code error;
    for (const auto& task : fs::directory_iterator(proc / "task", error)) {
        std::istringstream lines(ReadWhole(task.path() / "status"));
        double& count = usage.switches[task.path().filename().string()];
        while (std::getline(lines, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                count += std::atof(line.c_str() + line.find(':') + 1);
    }
    return usage;
}

// The context switches between two samples: of the threads alive at the end, those since the
// first sample or since their start. A thread that ended in between takes its count with it.
double SwitchesBetween(const Usage& before, const Usage& after)
{
    double total = 0;
    for (const auto& [thread, count] : after.switches) {
        const auto earlier = before.switches.find(thread);
        total += count - (earlier != before.switches.end() ? earlier->second : 0);
    }
    return total;
}

class Bench {
public:
    Bench(const fs::path& programDir, const fs::path& work)
        : programDir(programDir), work(work), home(work / "home"), log(home / "data/Corvane/data/agent.log")
    {
    }

    bool Run()
    {
        Desktop desktop(work);
        if (!desktop.Ready()) {
            std::fprintf(stderr, "bench-desktop: Xvfb did not start (see %s)\n", (work / "xvfb.log").c_str());
            return false;
        }
        if (!desktop.HasTray())
            std::printf("no notification area (trayer): the start-up waits for the dialog alone\n");
        if (!PrepareContent())
            return false;
        DevServer server((programDir / "corvane-devserver").string(), work / "content", work / "devserver.out");
        if (server.port == 0) {
            std::fprintf(stderr, "bench-desktop: corvane-devserver did not start (see %s)\n",
                         (work / "devserver.out").c_str());
            return false;
        }
        serverName = "127.0.0.1:" + std::to_string(server.port);
        PrepareHome(server.fingerprint);
        return StartUp(desktop) && CachedStart(server.port, "cached start: connection run") &&
               DistantCachedStart() && Idle(desktop);
    }

private:
    bool PrepareContent()
    {
        std::error_code ignored;
        fs::remove_all(work / "content", ignored);
        fs::copy(programDir / "demo", work / "content", fs::copy_options::recursive, ignored);
        WriteWhole(work / "content/users.json",
                   std::string("{\"") + kLogin + "\": {\"password\": \"" + kPassword + "\"}}\n");
        if (!fs::exists(work / "content/config.json")) {
            std::fprintf(stderr, "bench-desktop: no demo content in %s\n", (programDir / "demo").c_str());
            return false;
        }
        return true;
    }

    // A home of the agent's own below the work directory, with the server's certificate
    // already accepted.
    void PrepareHome(const std::string& fingerprint)
    {
        std::error_code ignored;
        fs::remove_all(home, ignored);
        for (const char* dir : {"home", "tmp", "data", "config/Halvorn", "etc-xdg", "run"})
            fs::create_directories(home / dir);
        WriteWhole(home / "config/Halvorn/Corvane.conf",
                   "[Agent/ServerFingerprint]\n" + serverName + "=" + fingerprint + "\n");
        const std::map<std::string, std::string> variables{
            {"HOME", home / "home"},          {"TMPDIR", home / "tmp"},          {"XDG_DATA_HOME", home / "data"},
            {"XDG_CONFIG_HOME", home / "config"}, {"XDG_CONFIG_DIRS", home / "etc-xdg"},
            {"XDG_RUNTIME_DIR", home / "run"}, {"LANG", "C.UTF-8"},             {"NO_AT_BRIDGE", "1"}};
        for (const auto& [name, value] : variables)
            setenv(name.c_str(), value.c_str(), 1);
        for (const char* name : {"LC_ALL", "LANGUAGE", "http_proxy", "https_proxy", "all_proxy"})
            unsetenv(name);
    }

    std::vector<std::string> ConnectArguments() const
    {
        return {(programDir / "corvane-agent").string(), "-O", "-s", serverName, "-l", kLogin, "-w", kPassword};
    }

    // Seconds from exec to the icon shown (when there is a notification area) and a dialog
    // mapped; -1 when that does not happen.
    double TimeToWindows(Desktop& desktop, const std::vector<std::string>& arguments, const char* output)
    {
        const auto start = Clock::now();
        Child child(arguments, work / output);
        const bool shown = WaitUntil(kWaitSeconds, [&] {
            const Shown windows = desktop.Windows(child.Pid());
            return (windows.icon || !desktop.HasTray()) && windows.dialog;
        });
        const double seconds = SecondsSince(start);
        child.Stop();
        return shown ? seconds : -1;
    }

    bool StartUp(Desktop& desktop)
    {
        const std::vector<std::string> agent{(programDir / "corvane-agent").string()};
        const std::vector<std::string> minimal{(programDir / "bench-minimal-tray").string()};
        std::vector<double> ours;
        std::vector<double> theirs;
        // The first round warms the disk cache and is not counted.
        for (int run = 0; run <= kRuns; ++run) {
            const double agentSeconds = TimeToWindows(desktop, agent, "agent-start.out");
            const double minimalSeconds = TimeToWindows(desktop, minimal, "minimal-start.out");
            if (agentSeconds < 0 || minimalSeconds < 0) {
                std::fprintf(stderr, "start-up: %s showed no icon and dialog (see %s)\n",
                             agentSeconds < 0 ? "the agent" : "the minimal program",
                             (work / (agentSeconds < 0 ? "agent-start.out" : "minimal-start.out")).c_str());
                return false;
            }
            if (run == 0)
                continue;
            ours.push_back(agentSeconds * 1e3);
            theirs.push_back(minimalSeconds * 1e3);
            std::printf("start-up run %d: agent %.1f ms   minimal program %.1f ms\n", run, ours.back(), theirs.back());
        }
        bench::PrintRow("start-up: icon and dialog shown", "ms", ours, "minimal wx program", theirs, "<=1.3");
        return true;
    }

    // The times the log shows each of `lines` first, in seconds from the start; -1 for a line
    // that did not come before the agent ended or `kWaitSeconds` passed.
    std::vector<double> WatchLog(Child& agent, const std::vector<std::string>& lines, Clock::time_point start)
    {
        std::vector<double> seen(lines.size(), -1);
        size_t found = 0;
        WaitUntil(kWaitSeconds, [&] {
            const std::string text = ReadWhole(log);
            for (size_t i = 0; i < lines.size(); ++i) {
                if (seen[i] < 0 && text.find(lines[i]) != std::string::npos) {
                    seen[i] = SecondsSince(start);
                    ++found;
                }
            }
            return found == lines.size() || !agent.Running();
        });
        return seen;
    }

    // A connection run to its end; the seconds from its first step to its end, or -1.
    double ConnectionRun(const char* output)
    {
        std::error_code ignored;
        fs::remove(log, ignored);
        const auto start = Clock::now();
        Child agent(ConnectArguments(), work / output);
        const std::vector<double> seen = WatchLog(agent, {kRunStartLine, kRunEndLine}, start);
        agent.Stop();
        if (seen[0] < 0 || seen[1] < 0 || ReadWhole(log).find("configuration installed") == std::string::npos) {
            std::fprintf(stderr, "connection run: no complete run in %s\n", log.c_str());
            return -1;
        }
        return seen[1] - seen[0];
    }

    // The same comparison with a server a little further away than loopback: every reply of
    // the server waits kDistantReplyMs first, for the agent and the bare exchange alike.
    bool DistantCachedStart()
    {
        DevServer distant((programDir / "corvane-devserver").string(), work / "content",
                          work / "devserver-distant.out",
                          {"--fault", "*=stall:" + std::to_string(kDistantReplyMs)});
        if (distant.port == 0) {
            std::fprintf(stderr, "bench-desktop: the second corvane-devserver did not start\n");
            return false;
        }
        const std::string loopbackName = serverName;
        serverName = "127.0.0.1:" + std::to_string(distant.port);
        TrustServer(distant.fingerprint);
        const bool measured = CachedStart(
            distant.port, "cached start, replies " + std::to_string(kDistantReplyMs) + " ms late");
        serverName = loopbackName;
        return measured;
    }

    // Adds the fingerprint of `serverName` to the agent's accepted server certificates.
    void TrustServer(const std::string& fingerprint)
    {
        const fs::path settings = home / "config/Halvorn/Corvane.conf";
        const std::string section = "[Agent/ServerFingerprint]\n";
        std::string text = ReadWhole(settings);
        const std::string entry = serverName + "=" + fingerprint + "\n";
        const size_t at = text.find(section);
        if (at == std::string::npos)
            text += section + entry;
        else
            text.insert(at + section.size(), entry);
        WriteWhole(settings, text);
    }

    bool CachedStart(int port, const std::string& row)
    {
        // The first run fills the cache and installs the packages.
        if (ConnectionRun("agent-first-run.out") < 0)
            return false;
        std::vector<double> ours;
        std::vector<double> theirs;
        for (int run = 1; run <= kRuns; ++run) {
            const double agentSeconds = ConnectionRun("agent-cached-run.out");
            if (agentSeconds < 0)
                return false;
            const std::string runLog = ReadWhole(log);
            if (runLog.find("Retrieving Corvane packages") != std::string::npos &&
                runLog.find("Need to download 0 bytes") == std::string::npos)
                std::printf("cached run %d: the log names a package retrieval\n", run);
            const auto start = Clock::now();
            if (!BareExchange(port))
                return false;
            theirs.push_back(SecondsSince(start) * 1e3);
            ours.push_back(agentSeconds * 1e3);
            std::printf("%s, run %d: agent run %.1f ms   bare exchange %.1f ms\n", row.c_str(), run, ours.back(),
                        theirs.back());
        }
        bench::PrintRow(row, "ms", ours, "bare protocol exchange", theirs, "<=1.5");
        return true;
    }

    bool Idle(Desktop& desktop)
    {
        const char* configured = std::getenv("CORVANE_BENCH_IDLE_SECONDS");
        const double window = configured != nullptr && std::atof(configured) > 0 ? std::atof(configured)
                                                                                 : kIdleSecondsDefault;
        std::vector<double> ourRss;
        std::vector<double> theirRss;
        std::vector<double> ourWakeups;
        std::vector<double> theirWakeups;
        for (int round = 1; round <= kIdleRounds; ++round) {
            std::error_code ignored;
            fs::remove(log, ignored);
            const auto start = Clock::now();
            Child agent(ConnectArguments(), work / "agent-idle.out");
            Child minimal({(programDir / "bench-minimal-tray").string(), "--tray-only"}, work / "minimal-idle.out");
            const std::vector<double> seen = WatchLog(agent, {kRunEndLine}, start);
            const bool iconShown = WaitUntil(kWaitSeconds, [&] {
                return !desktop.HasTray() || (desktop.Windows(agent.Pid()).icon && desktop.Windows(minimal.Pid()).icon);
            });
            if (seen[0] < 0 || !iconShown) {
                std::fprintf(stderr, "idle: the agent did not sit connected in the notification area (see %s)\n",
                             log.c_str());
                return false;
            }
            // Sitting in the notification area means the run's notification has gone too: where
            // the session has no notification service the agent's own popup stays 10 s and
            // animates while it does.
            if (WatchLog(agent, {"notification: "}, start)[0] >= 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(kPopupSeconds));
            std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
            const Usage agentBefore = ProcessUsage(agent.Pid());
            const Usage minimalBefore = ProcessUsage(minimal.Pid());
            std::this_thread::sleep_for(std::chrono::duration<double>(window));
            const Usage agentAfter = ProcessUsage(agent.Pid());
            const Usage minimalAfter = ProcessUsage(minimal.Pid());
            if (!agent.Running() || !minimal.Running()) {
                std::fprintf(stderr, "idle: a side ended during the window\n");
                return false;
            }
            ourRss.push_back(agentAfter.rssMiB);
            theirRss.push_back(minimalAfter.rssMiB);
            ourWakeups.push_back(SwitchesBetween(agentBefore, agentAfter) * 60 / window);
            theirWakeups.push_back(SwitchesBetween(minimalBefore, minimalAfter) * 60 / window);
            std::printf("idle round %d (%.0f s): agent %.1f MiB, %.1f wake-ups/min   minimal program %.1f MiB, "
                        "%.1f wake-ups/min\n",
                        round, window, ourRss.back(), ourWakeups.back(), theirRss.back(), theirWakeups.back());
        }
        bench::PrintRow("idle in the tray: resident memory", "MiB", ourRss, "minimal wx program", theirRss, "<=1.3");
        bench::PrintRow("idle in the tray: wake-ups", "/min", ourWakeups, "minimal wx program", theirWakeups, "<=1.0");
        return true;
    }

    fs::path programDir;
    fs::path work;
    fs::path home;
    fs::path log;
    std::string serverName;
};

}  // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    const fs::path programDir = fs::absolute(argv[0]).parent_path();
    const fs::path work = fs::absolute(argc > 1 ? fs::path(argv[1]) : programDir / "bench-desktop-work");
    fs::create_directories(work);
    if (!Bench(programDir, work).Run()) {
        std::fprintf(stderr, "bench-desktop: a step failed\n");
        return 1;
    }
    return 0;
}
