// SPDX-License-Identifier: MIT
#include "EngineHost.h"

#include "AgentLink.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The browser's instance key: its own windows belong to no engine.
constexpr char kBrowserKey[] = "default";

// A field the payload stops short of reads as empty, so short payloads never index past the end.
std::string Field(const std::vector<std::string>& fields, size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

// The engine's name among the NAME=VALUE entries of "OpenWorkerUrl", empty when the agent sent
// none.
std::string EngineNameIn(const std::string& environment)
{
    constexpr char kEntry[] = "TN_ENGINE_NAME=";
    size_t start = 0;
    // Entries end at 0x1F or at the end of the text; `<=` still checks a trailing empty entry. For
    // "A=1" 0x1F "TN_ENGINE_NAME=X", the second entry starts at 4 and "X" is returned.
    while (start <= environment.size()) {
        const size_t end = std::min(environment.find('\x1F', start), environment.size());
        if (environment.compare(start, sizeof kEntry - 1, kEntry) == 0)
            return environment.substr(start + sizeof kEntry - 1, end - start - (sizeof kEntry - 1));
        start = end + 1;
    }
    return std::string();
}

}  // namespace

EngineHost::EngineHost(const HostOptions& options, const CommandLog& log, HostActions actions)
    : options_(options),
      log_(log),
      actions_(std::move(actions)),
      router_(options.key == kBrowserKey ? std::string() : options.key)
{
}

void EngineHost::Start()
{
    log_.Start(options_.arguments);
    if (!options_.startUrl.empty())
        OpenOwnWindow(options_.startUrl);
}

bool EngineHost::Ready() const
{
    // started_ is set at construction; with the default of 0 ms every Ping is answered yes.
    return std::chrono::steady_clock::now() - started_ >= std::chrono::milliseconds(options_.readyAfterMs);
}

bool EngineHost::Handle(const std::string& topic, const std::string& data)
{
    log_.Command(topic, data);
    const bool answer = Answer(topic, data);
    // Only the first command schedules the exit, and through `later`, so that command's answer
    // still goes out.
    if (options_.exitAfterFirst && !answeredOne_)
        actions_.later(actions_.exit);
    answeredOne_ = true;
    return answer;
}

bool EngineHost::Answer(const std::string& topic, const std::string& data)
{
    if (topic == "Ping")
        return Ready();
    if (topic == "OpenBrowser") {
        if (!options_.home.empty())
            OpenOwnWindow(options_.home);
        // Deferred, so OpenBrowserACK goes to the agent only after this command has been answered.
        if (options_.acknowledge)
            actions_.later([this] { AcknowledgeBrowserOpen(); });
        return true;
    }
    if (topic == "OpenUrl") {
        Apply(router_.PlainUrl(data));
        return true;
    }
    if (topic == "OpenWorkerUrl") {
        // Fields: configuration ID, NAME=VALUE entries, URL, requester. fields[0] always exists,
        // since SplitRecords returns at least one field.
        const std::vector<std::string> fields = SplitRecords(data);
        const std::string name = EngineNameIn(Field(fields, 1));
        // An empty name keeps whatever name the agent sent earlier for this engine.
        if (!name.empty())
            engineNames_[fields[0]] = name;
        Apply(router_.WorkerUrl(fields[0], Field(fields, 2), Field(fields, 3)));
        return true;
    }
    if (topic == "DisplayError") {
        const std::vector<std::string> fields = SplitRecords(data);
        // Fields: the requester, then the message shown in its place.
        Apply(router_.Error(fields[0]), Field(fields, 1));
        return true;
    }
    if (topic == "OpenUrlHandledWithoutYou") {
        Apply(router_.HandledWithoutYou(data));
        return true;
    }
    if (topic == "Kill") {
        actions_.later(actions_.exit);
        return true;
    }
    return false;
}

void EngineHost::OpenOwnWindow(const std::string& url)
{
    // The router hands out the number, so own windows and routed windows share one numbering.
    const int number = router_.AddWindow(router_.OwnEngine(), url);
    actions_.openWindow(number, options_.name, url);
}

std::string EngineHost::WindowName(const std::string& engine) const
{
    if (engine == router_.OwnEngine())
        return options_.name;
    const auto named = engineNames_.find(engine);
    return named != engineNames_.end() ? named->second : engine;
}

void EngineHost::Apply(const std::vector<WindowAction>& actions, const std::string& message)
{
    // Actions run in order: WorkerUrl can return an open followed by a close-if-blank, so the new
    // window exists before the asking one may close.
    for (const WindowAction& action : actions) {
        switch (action.kind) {
        case WindowAction::Kind::kNavigate:
            actions_.navigate(action.window, action.url);
            break;
        case WindowAction::Kind::kOpenWindow:
            actions_.openWindow(action.window, WindowName(action.engine), action.url);
            break;
        case WindowAction::Kind::kShowError:
            actions_.showError(action.window, message);
            break;
        case WindowAction::Kind::kCloseIfBlank:
            actions_.closeIfBlank(action.window);
            break;
        }
    }
}

bool EngineHost::Navigating(int window, const std::string& current, const std::string& url)
{
    std::string request;
    // False holds the view's navigation; the agent's decision later arrives as a command of its
    // own, such as OpenWorkerUrl or OpenUrl.
    if (router_.Navigating(window, current, url, request))
        return true;
    AskAgent(request);
    return false;
}

void EngineHost::NewWindow(int opener, const std::string& url)
{
    // The router numbers the new window now; it is only created if the agent's answer opens it.
    AskAgent(router_.NewWindow(opener, url));
}

void EngineHost::WindowClosed(int window)
{
    router_.RemoveWindow(window);
}

// Sent from the event loop: the view that asked is not kept waiting on the agent, and the
// agent's answers arrive as commands of their own.
void EngineHost::AskAgent(const std::string& request)
{
    // The request is captured by value because it runs after this call returns; without
    // TN_AGENT_IPC nothing is sent, and the agent's answer is ignored.
    actions_.later([request] {
        const char* agent = std::getenv("TN_AGENT_IPC");
        if (agent != nullptr)
            (void)SendToAgent(agent, "OpenUrlEx", request);
    });
}

void EngineHost::AcknowledgeBrowserOpen()
{
    const char* agent = std::getenv("TN_AGENT_IPC");
    if (agent != nullptr)
        (void)SendToAgent(agent, "OpenBrowserACK", "");
}
