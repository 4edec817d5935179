// SPDX-License-Identifier: MIT
// corvane-engine-host [--key K] [--log FILE] [--window] [--home URL] [--name N] [--role R]
//                     [--ready-after MS] [--no-ack] [--exit-after-first] [--never-accept] [URL]
// Listens under $CORVANE_IPC_DIR/Tarnel-<login>-<key> and serves the agent's commands.
#include "AgentLink.h"
#include "CommandLog.h"
#include "EngineHost.h"
#include "HostOptions.h"
#include "HostWindows.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

HostOptions options;

// Where this host listens, or empty when the agent gave no directory.
std::string ServicePath()
{
    const char* dir = std::getenv("CORVANE_IPC_DIR");
    if (dir == nullptr || *dir == '\0')
        return std::string();
    return std::string(dir) + "/Tarnel-" + wxGetUserId().utf8_string() + "-" + options.key;
}

// The part every host shares, windowless or not.
class HostCore {
public:
    // Both callbacks and actions dereference host_ and windows_ only when they run. Order matters
    // here: host_ must exist before the server can hand it a command, and host_->Start runs only
    // once the service path is listening. False from here ends the application before its loop
    // starts.
    bool Start(wxAppConsole& app, bool windows)
    {
        const std::string service = ServicePath();
        if (service.empty()) {
            fprintf(stderr, "corvane-engine-host: CORVANE_IPC_DIR is not set\n");
            return false;
        }
        if (windows)
            windows_ = std::make_unique<HostWindows>(WindowEvents{
                [this](int number, const std::string& current, const std::string& url) {
                    return host_->Navigating(number, current, url);
                },
                [this](int number, const std::string& url) { host_->NewWindow(number, url); },
                [this](int number) { host_->WindowClosed(number); }});
        HostActions actions;
        // Every window action checks windows_. A windowless host accepts the agent's window
        // commands and does nothing with them.
        actions.openWindow = [this](int number, const std::string& name, const std::string& url) {
            if (windows_)
                windows_->Open(number, name, url);
        };
        actions.navigate = [this](int number, const std::string& url) {
            if (windows_)
                windows_->Navigate(number, url);
        };
        actions.showError = [this](int number, const std::string& message) {
            if (windows_)
                windows_->ShowError(number, message);
        };
        actions.closeIfBlank = [this](int number) {
            if (windows_)
                windows_->CloseIfBlank(number);
        };
        // Work handed to `later` runs afterwards on the application's event loop, not inside the
        // call that queued it.
        actions.later = [&app](std::function<void()> work) { app.CallAfter(std::move(work)); };
        actions.exit = [&app] { app.ExitMainLoop(); };
        host_ = std::make_unique<EngineHost>(options, log_, actions);
        server_ = std::make_unique<HostServer>(
            [this](const std::string& topic, const std::string& data) { return host_->Handle(topic, data); });
        if (!server_->Create(wxString::FromUTF8(service), !options.neverAccept)) {
            fprintf(stderr, "corvane-engine-host: cannot listen on %s\n", service.c_str());
            return false;
        }
        // The listening path is left readable and writable by its owner alone.
        chmod(service.c_str(), 0600);
        host_->Start();
        return true;
    }

private:
    // Members are built in this order and destroyed in reverse. log_ exists before host_ is given
    // it, and server_ goes before the host its handler calls.
    CommandLog log_{options.logFile};
    std::unique_ptr<EngineHost> host_;
    std::unique_ptr<HostWindows> windows_;
    std::unique_ptr<HostServer> server_;
};

class WindowlessHostApp : public wxAppConsole {
public:
    // The console application has no display, so Start gets no windows.
    bool OnInit() override { return core_.Start(*this, false); }

private:
    HostCore core_;
};

class WindowHostApp : public wxApp {
public:
    bool OnInit() override
    {
        // A browser stays up without windows until the agent says "Kill".
        SetExitOnFrameDelete(false);
        return core_.Start(*this, true);
    }

private:
    HostCore core_;
};

}  // namespace

// Options are parsed before either application object is made, because HostCore reads the
// file-scope options as its members are built. Bad options exit with 2 and never reach the
// framework.
int main(int argc, char** argv)
{
    std::string error;
    if (!ParseHostOptions(argc, argv, options, error)) {
        fprintf(stderr, "corvane-engine-host: %s\n", error.c_str());
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    // --window alone is not enough: without a non-empty DISPLAY the host runs windowless.
    if (options.window && display != nullptr && *display != '\0')
        wxApp::SetInstance(new WindowHostApp);
    else
        wxApp::SetInstance(new WindowlessHostApp);
    // The framework would read the host's options as its own.
    int noArguments = 1;
    // With a count of one, the framework sees only the program's name.
    return wxEntry(noArguments, argv);
}
