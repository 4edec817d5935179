// SPDX-License-Identifier: MIT
// A program that behaves towards the agent as a desktop browser does: it knows nothing of the
// agent's channel, keeps one running instance per profile, and a second start with the same
// profile hands its URL to the running one over a socket of its own and ends. What it opens
// goes to <profile>/opened.log, one line each: "start <URL>" for the running instance (its
// start page, read from <profile>/prefs.ini, when it got no URL) and "forwarded <URL>" for one
// a second start handed over.
//   corvane-fake-browser --profile DIR [--no-remote] [--stubborn] [URL]
// --no-remote: a second start does not hand over; it says the profile is in use and ends with
//   exit code 1, as a browser told not to talk to a running instance does.
// --stubborn: ignores SIGTERM, and starts a child that ignores it too.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

struct Options {
    std::string profile;
    std::string url;
    bool noRemote = false;
    bool stubborn = false;
};

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--profile" && i + 1 < argc)
            options.profile = argv[++i];
        else if (argument == "--no-remote")
            options.noRemote = true;
        else if (argument == "--stubborn")
            options.stubborn = true;
        else if (argument.rfind("--", 0) != 0 && options.url.empty())
            options.url = argument;
        else
            return false;
    }
    return !options.profile.empty();
}

sockaddr_un Address(const Options& options)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = options.profile + "/remote.sock";
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return address;
}

void Record(const Options& options, const std::string& line)
{
    std::ofstream(options.profile + "/opened.log", std::ios::app) << line << '\n';
}

std::string StartPage(const Options& options)
{
    std::ifstream prefs(options.profile + "/prefs.ini");
    for (std::string line; std::getline(prefs, line);) {
        if (line.rfind("homepage=", 0) == 0)
            return line.substr(9);
    }
    return "about:home";
}

// A running instance of the profile takes the URL: 0 when it did, -1 when none runs.
int HandOver(const Options& options)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = Address(options);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    const std::string line = options.url + "\n";
    char answer = '0';
    const bool taken = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                       read(fd, &answer, 1) == 1 && answer == '1';
    close(fd);
    return taken ? 0 : 2;
}

bool InUse(const Options& options)
{
    return access((options.profile + "/remote.sock").c_str(), F_OK) == 0;
}

void StartStubbornChild(const Options& options)
{
    const pid_t child = fork();
    if (child == 0) {
        for (;;)
            pause();
    }
    std::ofstream(options.profile + "/child.pid") << child << '\n';
}

int Serve(const Options& options)
{
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = Address(options);
    unlink(address.sun_path);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0) {
        std::cerr << "cannot listen at " << address.sun_path << ": " << std::strerror(errno) << '\n';
        return 3;
    }
    Record(options, "start " + (options.url.empty() ? StartPage(options) : options.url));
    for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::string line;
        char c = 0;
        while (read(connection, &c, 1) == 1 && c != '\n')
            line += c;
        Record(options, "forwarded " + line);
        (void)write(connection, "1", 1);
        close(connection);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::cerr << "usage: corvane-fake-browser --profile DIR [--no-remote] [--stubborn] [URL]\n";
        return 64;
    }
    if (options.noRemote && InUse(options)) {
        std::cerr << "The profile " << options.profile << " is already in use, but not responding.\n";
        return 1;
    }
    if (!options.noRemote) {
        const int handedOver = HandOver(options);
        if (handedOver >= 0)
            return handedOver;
    }
    if (options.stubborn) {
        std::signal(SIGTERM, SIG_IGN);
        StartStubbornChild(options);
    }
    return Serve(options);
}
