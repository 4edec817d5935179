// SPDX-License-Identifier: MIT
// Which navigations of the host's windows are the agent's to decide, and what each answer of the
// agent does to the windows. Knows nothing of windows beyond their numbers, so that the rules
// can be checked without a display.
//
// A navigation the agent did not route here is held and sent to the agent as "OpenUrlEx" with
// the window's requester: "w<number>" in the browser, "<configuration ID>:w<number>" in a
// standalone engine's program, so that no program takes another one's answer as its own; a URL the agent routes to a window loads there without
// being sent back, so no URL goes round between the host and the agent.
#pragma once

#include <map>
#include <string>
#include <vector>

struct WindowAction {
    enum class Kind {
        kNavigate,     // load `url` in `window`, in place
        kOpenWindow,   // open window number `window` for `engine` on `url`
        kShowError,    // show the agent's message in `window`
        kCloseIfBlank, // close `window` unless it shows a page
    };
    Kind kind;
    int window = 0;
    std::string engine;
    std::string url;

    bool operator==(const WindowAction&) const = default;
};

class NavigationRouter {
public:
    // `ownEngine`: the configuration ID of the windows the host opens for itself (empty for the
    // browser, whose own windows belong to no engine).
    explicit NavigationRouter(std::string ownEngine)
        : ownEngine_(std::move(ownEngine)), requesterPrefix_(ownEngine_.empty() ? "w" : ownEngine_ + ":w")
    {
    }

    std::string Requester(int window) const;
    const std::string& OwnEngine() const { return ownEngine_; }

    // A window of `engine` showing `url`, which loads without asking; its number.
    int AddWindow(const std::string& engine, const std::string& url);
    void RemoveWindow(int window);
    const std::string& EngineOf(int window) const;

    // A top-level navigation of `window` from `current` to `url`. True: it goes on. False: it is
    // held, and `request` is the payload of the "OpenUrlEx" that asks the agent.
    bool Navigating(int window, const std::string& current, const std::string& url, std::string& request);
    // A page of `opener` that wants `url` in a new window: the window is not made before the
    // agent has decided; the payload of the "OpenUrlEx" that asks it.
    std::string NewWindow(int opener, const std::string& url);

    // The agent's commands.
    std::vector<WindowAction> WorkerUrl(const std::string& engine, const std::string& url, const std::string& requester);
    std::vector<WindowAction> PlainUrl(const std::string& url);
    std::vector<WindowAction> HandledWithoutYou(const std::string& requester);
    std::vector<WindowAction> Error(const std::string& requester);

private:
    struct Window {
        std::string engine;
        std::string routed;  // the URL the agent sent here last: it loads without asking
    };
    // A question out to the agent, under the requester it names.
    struct Pending {
        int window = 0;       // the window asking, or the number reserved for a new one
        int opener = 0;       // a new window's opener; else the window itself
        std::string url;
        bool newWindow = false;
    };

    std::string Ask(const std::string& url, const std::string& engine, const std::string& requester) const;
    WindowAction Open(int number, const std::string& engine, const std::string& url);
    int Take(const std::string& requester, Pending& pending);
    int WindowOf(const std::string& requester) const;

    std::string ownEngine_;
    std::string requesterPrefix_;
    std::map<int, Window> windows_;
    std::map<std::string, Pending> pending_;
    int next_ = 1;
};
