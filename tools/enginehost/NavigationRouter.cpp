// SPDX-License-Identifier: MIT
#include "NavigationRouter.h"

#include <charconv>

namespace {

const std::string kNoEngine;

// Pages the host makes itself (its error page) and in-page documents: no site to route.
bool IsLocalDocument(const std::string& url)
{
    for (const char* scheme : {"about:", "data:", "blob:", "javascript:"})
        if (url.rfind(scheme, 0) == 0)
            return true;
    return false;
}

std::string WithoutFragment(const std::string& url)
{
    return url.substr(0, url.find('#'));
}

}  // namespace

std::string NavigationRouter::Requester(int window) const
{
    return requesterPrefix_ + std::to_string(window);
}

// The window one of this program's requesters names, 0 for any other requester.
int NavigationRouter::WindowOf(const std::string& requester) const
{
    if (requester.size() <= requesterPrefix_.size() || requester.compare(0, requesterPrefix_.size(), requesterPrefix_) != 0)
        return 0;
    int number = 0;
    const char* end = requester.data() + requester.size();
    const auto [stop, error] = std::from_chars(requester.data() + requesterPrefix_.size(), end, number);
    return error == std::errc() && stop == end ? number : 0;
}

int NavigationRouter::AddWindow(const std::string& engine, const std::string& url)
{
    const int number = next_++;
    windows_[number] = {engine, url};
    return number;
}

void NavigationRouter::RemoveWindow(int window)
{
    windows_.erase(window);
}

const std::string& NavigationRouter::EngineOf(int window) const
{
    const auto found = windows_.find(window);
    return found != windows_.end() ? found->second.engine : kNoEngine;
}

bool NavigationRouter::Navigating(int window, const std::string& current, const std::string& url, std::string& request)
{
    const auto found = windows_.find(window);
    if (found == windows_.end() || IsLocalDocument(url) || url == found->second.routed)
        return true;
    // A jump inside the page or a reload stays in the document the agent already let in.
    if (!current.empty() && !IsLocalDocument(current) && WithoutFragment(url) == WithoutFragment(current))
        return true;
    const std::string requester = Requester(window);
    pending_[requester] = {window, window, url, false};
    request = Ask(url, found->second.engine, requester);
    return false;
}

std::string NavigationRouter::NewWindow(int opener, const std::string& url)
{
    const int number = next_++;
    const std::string requester = Requester(number);
    pending_[requester] = {number, opener, url, true};
    return Ask(url, EngineOf(opener), requester);
}

// OpenUrlEx: URL, configuration ID, requester, errors shown by the requester, lenient match.
std::string NavigationRouter::Ask(const std::string& url, const std::string& engine, const std::string& requester) const
{
    return url + '\x1E' + engine + '\x1E' + requester + '\x1E' + "DisplayError" + '\x1E' + "0";
}

WindowAction NavigationRouter::Open(int number, const std::string& engine, const std::string& url)
{
    windows_[number] = {engine, url};
    return {WindowAction::Kind::kOpenWindow, number, engine, url};
}

// The question `requester` stands for, forgotten once answered; the window it names (0 for none).
int NavigationRouter::Take(const std::string& requester, Pending& pending)
{
    const auto found = pending_.find(requester);
    if (found == pending_.end()) {
        pending = {};
        return WindowOf(requester);
    }
    pending = found->second;
    pending_.erase(found);
    return pending.window;
}

std::vector<WindowAction> NavigationRouter::WorkerUrl(const std::string& engine, const std::string& url,
                                                      const std::string& requester)
{
    Pending pending;
    const int asking = Take(requester, pending);
    const auto window = pending.newWindow ? windows_.end() : windows_.find(asking);
    if (window != windows_.end() && window->second.engine == engine) {
        window->second.routed = url;
        return {{WindowAction::Kind::kNavigate, asking, engine, url}};
    }
    std::vector<WindowAction> actions{Open(pending.newWindow ? pending.window : next_++, engine, url)};
    // The asking window stays on its page; one that never showed a page has nothing to stay on.
    if (window != windows_.end())
        actions.push_back({WindowAction::Kind::kCloseIfBlank, asking, {}, {}});
    return actions;
}

// A program without a browser gets its URLs as "OpenUrl", an answer to its own question too.
std::vector<WindowAction> NavigationRouter::PlainUrl(const std::string& url)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->second.url != url)
            continue;
        const Pending pending = it->second;
        pending_.erase(it);
        const auto window = windows_.find(pending.window);
        if (pending.newWindow || window == windows_.end())
            return {Open(pending.newWindow ? pending.window : next_++, ownEngine_, url)};
        window->second.routed = url;
        return {{WindowAction::Kind::kNavigate, pending.window, window->second.engine, url}};
    }
    return {Open(next_++, ownEngine_, url)};
}

std::vector<WindowAction> NavigationRouter::HandledWithoutYou(const std::string& requester)
{
    Pending pending;
    const int asking = Take(requester, pending);
    if (pending.newWindow || windows_.count(asking) == 0)
        return {};
    return {{WindowAction::Kind::kCloseIfBlank, asking, {}, {}}};
}

std::vector<WindowAction> NavigationRouter::Error(const std::string& requester)
{
    Pending pending;
    int target = Take(requester, pending);
    if (pending.newWindow)
        target = pending.opener;
    if (windows_.count(target) == 0)
        return {};
    return {{WindowAction::Kind::kShowError, target, {}, {}}};
}
