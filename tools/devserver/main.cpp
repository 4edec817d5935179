// SPDX-License-Identifier: MIT
// corvane-devserver: the development configuration server. See tools/devserver/README.md.
#include "KerberosAcceptor.h"
#include "ReplyScript.h"
#include "ServerContent.h"
#include "ServerLog.h"
#include "ServerOptions.h"
#include "StopFlag.h"
#include "TlsContext.h"
#include "TlsListener.h"
#include "UserTable.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>

using namespace devserver;

namespace {

// Points at main's StopFlag only while that flag exists. It is cleared before main returns, so a
// late signal finds nullptr.
StopFlag* g_stop = nullptr;

// Calls only Request, which is async-signal-safe.
void OnStopSignal(int)
{
    if (g_stop)
        g_stop->Request();
}

// Runs after g_stop is set. Ignoring SIGPIPE makes a write to a closed connection fail with an
// error instead of ending the process.
void InstallSignals()
{
    struct sigaction action{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// Every start-up failure exits with status 2 after one message on stderr.
int Fail(const std::string& error)
{
    std::fprintf(stderr, "corvane-devserver: %s\n", error.c_str());
    return 2;
}

// Holds what ServerContext refers to. In main it is declared before tls and listener, so it
// outlives both.
struct Loaded {
    ServerContent content;
    UserTable users;
    KerberosAcceptor kerberos;
    std::optional<ReplyScript> script;
};

// Loads content, users, Kerberos and the script in that order, stopping at the first failure.
// Without a users file, users.json in the content directory is used when it exists. An error while
// checking for it counts as absent.
bool LoadAll(const ServerOptions& options, Loaded& loaded, std::string& error)
{
    if (!options.contentDir.empty() && !loaded.content.Load(options.contentDir, error))
        return false;
    std::string usersFile = options.usersFile;
    std::error_code ec;
    if (usersFile.empty() && !options.contentDir.empty() &&
        std::filesystem::exists(options.contentDir + "/users.json", ec))
        usersFile = options.contentDir + "/users.json";
    if (!usersFile.empty() && !loaded.users.Load(usersFile, error))
        return false;
    if (!loaded.kerberos.Init(options.keytab, error))
        return false;
    if (!options.scriptFile.empty()) {
        loaded.script.emplace();
        if (!loaded.script->Load(options.scriptFile, error))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    ServerOptions options = DefaultServerOptions();
    std::string error;
    switch (ParseServerOptions(argc, argv, options, error)) {
    case ParseOutcome::Help:
        std::fputs(ServerHelpText(argv[0]).c_str(), stdout);
        return 0;
    case ParseOutcome::Error:
        return Fail(error);
    case ParseOutcome::Run:
        break;
    }

    StopFlag stop;
    g_stop = &stop;
    InstallSignals();

    Loaded loaded;
    if (!LoadAll(options, loaded, error))
        return Fail(error);
    TlsContext tls;
    if (!tls.Init(options.certFile, options.keyFile, error) ||
        (!options.saveCertFile.empty() && !tls.SaveCertificate(options.saveCertFile, error)))
        return Fail(error);

    // The script pointer is null when no script file was given, which leaves sessions unscripted.
    const ServerContext context{options, loaded.content, loaded.users, loaded.kerberos,
                                loaded.script ? &*loaded.script : nullptr, stop};
    TlsListener listener(tls, context);
    if (!listener.Listen(options.host, options.port, error))
        return Fail(error);

    LogLine("serving %s on %s:%d (%zu users, Kerberos %s%s)",
            options.scriptFile.empty() ? options.contentDir.c_str() : options.scriptFile.c_str(),
            options.host.c_str(), listener.Port(), loaded.users.Size(),
            loaded.kerberos.Checking() ? "checked" : "unchecked", options.noAuth ? ", no-auth" : "");
    // Prints the fingerprint and the real port, which differs from the option when port 0 was
    // asked for. Flushing makes both lines visible at once to a process reading stdout through a
    // pipe.
    std::printf("fingerprint %s\nport %d\n", tls.Fingerprint().c_str(), listener.Port());
    std::fflush(stdout);

    listener.Serve();
    LogLine("stopped");
    g_stop = nullptr;
    return 0;
}
